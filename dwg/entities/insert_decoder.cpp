// Decoder of INSERT and MINSERT: one insert entity per object, or none.
#include <cmath>

#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

namespace {

// Both the x and y scale factors must be finite and within ±10000; the z factor is never checked.
constexpr double kScaleLimit = 10000.0;

// Scale flags of R2000 on: which of the three factors are stored.
constexpr std::uint8_t kScaleAllStored = 0;
constexpr std::uint8_t kScaleXIsOne = 1;
constexpr std::uint8_t kScaleUniform = 2;

// The two-bit flag decides which factors are stored. y and z are read with `read_dd`, which takes
// a default: `scale.x` in the all-stored case and 1.0 when x is one. For example, flag 2 reads a
// single RD of 2.5 and gives (2.5, 2.5, 2.5).
Vec3d read_flagged_scale(BitReader& reader) {
  Vec3d scale{1.0, 1.0, 1.0};
  switch (reader.read_bits(2)) {
    case kScaleAllStored:
      scale.x = reader.read_rd();
      scale.y = reader.read_dd(scale.x);
      scale.z = reader.read_dd(scale.x);
      break;
    case kScaleXIsOne:
      scale.y = reader.read_dd(1.0);
      scale.z = reader.read_dd(1.0);
      break;
    case kScaleUniform:
      scale.x = reader.read_rd();
      scale.y = scale.z = scale.x;
      break;
    // Flag value 3 stores no factor at all, so the scale stays (1, 1, 1).
    default:
      break;
  }
  return scale;
}

bool valid_scale(double value) {
  return std::isfinite(value) && std::fabs(value) <= kScaleLimit;
}

}  // namespace

// The fields are read in stream order before any of them is checked. For MINSERT, the grid counts
// and spacings come after the attribute data. Only the x and y of the insertion point go through
// the plausibility test.
DecodeOutcome EntityDecoder::read_insert(const cad::Entity& tmpl, cad::EntitySink& sink,
                                         const VersionFeatures& version, bool is_minsert) {
  const Vec3d insertion = reader_.read_3bd();
  // R13/R14 store the three factors as plain bit doubles.
  const Vec3d scale = version.r14 ? reader_.read_3bd() : read_flagged_scale(reader_);
  const double rotation = reader_.read_bd();
  const Vec3d extrusion = reader_.read_3bd();
  const bool has_attributes = reader_.read_b();
  // The owned-object count is stored only from R2004 on, and only when the insert has attributes.
  if (version.from_r2004 && has_attributes) reader_.read_bl();  // owned-object count
  cad::InsertGeometry insert;
  if (is_minsert) {
    insert.columns = reader_.read_bs();
    insert.rows = reader_.read_bs();
    insert.column_spacing = clamp_to_float(reader_.read_bd());
    insert.row_spacing = clamp_to_float(reader_.read_bd());
  }
  // A truncated stream is reported as `read_past_end` before any value is judged implausible.
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (!is_plausible_coordinate(insertion.x) || !is_plausible_coordinate(insertion.y) ||
      !valid_scale(scale.x) || !valid_scale(scale.y) || !std::isfinite(rotation)) {
    return DecodeOutcome::implausible_value;
  }
  insert.insertion = OcsPlacement(extrusion).place(insertion);
  insert.scale_x = clamp_to_float(scale.x);
  insert.scale_y = clamp_to_float(scale.y);
  insert.rotation = clamp_to_float(rotation);
  cad::Entity entity = tmpl;
  // The bounds must be computed here, while `insert` still holds its values, because the next line
  // moves it away.
  entity.bounds = insert_bounds(insert);
  entity.set_geometry<cad::GeometryKind::insert>(std::move(insert));
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
