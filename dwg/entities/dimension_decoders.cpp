// DIMENSION decoder: the common dimension data, then the definition points
// of each dimension type.
#include <cmath>
#include <cstdio>
#include <string>

#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

namespace {

// Largest magnitude written with two decimals; beyond it the shortest
// general form keeps the text short.
constexpr double kFixedFormatLimit = 1e15;

// The definition-point slots P0 to P4.
using DimensionPoints = std::array<cad::Point3f, 5>;

// The data every dimension type starts with.
struct DimensionCommon {
  // Extrusion normal of the dimension. make_dimension passes it to OcsPlacement, which builds a
  // frame only when it differs from (0,0,1).
  Vec3d extrusion;
  // Read as two raw doubles. make_dimension places it at z 0 as point 1 of the geometry.
  Vec2d text_midpoint;
  std::uint8_t flags = 0;
  std::string user_text;
  double text_rotation = 0.0;
  double horizontal_direction = 0.0;
  Vec3d insert_scale{1.0, 1.0, 1.0};
  double insert_rotation = 0.0;
  std::int32_t attachment_point = 0;
  std::int32_t line_spacing_style = 0;
  double line_spacing_factor = 1.0;
  // Used for the text only when the user text is empty and this value is finite and non-zero.
  double measurement = 0.0;
  bool flip_arrow1 = false;
  bool flip_arrow2 = false;
};

// Each read advances the shared reader, so the fields must be read in exactly this order. Before
// R2000 the attachment, spacing, measurement and flip fields keep their defaults. This function
// does no error check; callers test has_error afterwards.
DimensionCommon read_dimension_common(BitReader& reader, const VersionFeatures& version) {
  DimensionCommon common;
  // Only present from R2010 on. It is read to move past it and then dropped.
  if (version.from_r2010) reader.read_rc();  // class version
  common.extrusion = reader.read_3bd();
  common.text_midpoint.x = reader.read_rd();
  common.text_midpoint.y = reader.read_rd();
  // The elevation is consumed but not kept, so the text midpoint is placed at z 0.
  reader.read_bd();  // elevation
  common.flags = reader.read_rc();
  common.user_text = reader.read_text();
  common.text_rotation = reader.read_bd();
  common.horizontal_direction = reader.read_bd();
  common.insert_scale = reader.read_3bd();
  common.insert_rotation = reader.read_bd();
  if (version.from_r2000) {
    common.attachment_point = reader.read_bs();
    common.line_spacing_style = reader.read_bs();
    common.line_spacing_factor = reader.read_bd();
    common.measurement = reader.read_bd();
    if (version.from_r2007) {
      // The first of the three R2007 bits is read past; the next two are the arrow flips.
      reader.read_b();
      common.flip_arrow1 = reader.read_b();
      common.flip_arrow2 = reader.read_b();
    }
  }
  // The 12-point is two RDs that must be consumed so the type-specific points start at the right
  // bit. Both values are discarded.
  reader.read_rd();  // 12-point
  reader.read_rd();
  return common;
}

// The measurement as text: two decimals, or the general form for huge values.
std::string format_measurement(double value) {
  // The buffer holds the longest "%.2f" result below 1e15: up to 15 integer digits, a sign, the
  // point and two decimals.
  char text[32];
  // Example: 12.345 gives "12.35", while 2e15 switches to "%.6g" and gives "2e+15".
  const char* format = std::fabs(value) < kFixedFormatLimit ? "%.2f" : "%.6g";
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Builds six geometry points from five slots. Point 0 is slot 0 and point 1 is always the text
// midpoint. Slots 1 to 4 shift up by one, so slot 3 becomes point 4.
cad::DimensionGeometry make_dimension(const DimensionCommon& common, const DimensionPoints& slots) {
  const OcsPlacement placement(common.extrusion);
  const auto place = [&](const cad::Point3f& p) { return placement.place({p.x, p.y, p.z}); };
  cad::DimensionGeometry dimension;
  dimension.points[0] = place(slots[0]);
  dimension.points[1] = placement.place({common.text_midpoint.x, common.text_midpoint.y, 0.0});
  for (std::size_t i = 1; i < slots.size(); ++i) dimension.points[i + 1] = place(slots[i]);
  dimension.text = common.user_text;
  // A measured value stands in for empty user text. A zero or non-finite measurement leaves the
  // text empty.
  if (dimension.text.empty() && std::isfinite(common.measurement) && common.measurement != 0.0) {
    dimension.text = format_measurement(common.measurement);
  }
  dimension.flags = common.flags;
  // clamp_to_float turns NaN or infinity into 0 and caps other values at ±FLT_MAX.
  dimension.text_rotation = clamp_to_float(common.text_rotation);
  dimension.measurement = static_cast<float>(common.measurement);
  dimension.horizontal_direction = clamp_to_float(common.horizontal_direction);
  dimension.line_spacing_factor = clamp_to_float(common.line_spacing_factor);
  dimension.attachment_point = common.attachment_point;
  dimension.line_spacing_style = common.line_spacing_style;
  dimension.flip_arrow1 = common.flip_arrow1;
  dimension.flip_arrow2 = common.flip_arrow2;
  dimension.insert_scale = clamp_point(common.insert_scale);
  dimension.insert_rotation = clamp_to_float(common.insert_rotation);
  return dimension;
}

}  // namespace

DecodeOutcome EntityDecoder::read_dimension_points(std::int32_t type, DimensionPoints& slots) {
  // Slots are reset first, so any slot a type does not read stays at the origin.
  slots = {};
  switch (type) {
    case kTypeDimensionOrdinate:
      slots[0] = clamp_point(reader_.read_3bd());
      slots[1] = clamp_point(reader_.read_3bd());
      slots[2] = clamp_point(reader_.read_3bd());
      // The trailing RC of an ordinate dimension is read past and not kept.
      reader_.read_rc();
      break;
    case kTypeDimensionLinear:
    case kTypeDimensionAligned:
      // For linear and aligned dimensions the read order (slots 1, 2, then 0) differs from the
      // slot order.
      slots[1] = clamp_point(reader_.read_3bd());
      slots[2] = clamp_point(reader_.read_3bd());
      slots[0] = clamp_point(reader_.read_3bd());
      reader_.read_bd();                                    // extension-line rotation
      // Only linear dimensions carry a second rotation. It must still be consumed to keep the
      // reader aligned.
      if (type == kTypeDimensionLinear) reader_.read_bd();  // dimension rotation
      break;
    case kTypeDimensionAngular3Pt:
      for (std::size_t i = 0; i < 4; ++i) slots[i] = clamp_point(reader_.read_3bd());
      break;
    case kTypeDimensionAngular2Line:
      // This first point is two raw doubles, so its z stays 0 from the reset.
      slots[0].x = clamp_to_float(reader_.read_rd());
      slots[0].y = clamp_to_float(reader_.read_rd());
      for (std::size_t i = 1; i < 5; ++i) slots[i] = clamp_point(reader_.read_3bd());
      break;
    case kTypeDimensionRadius:
      slots[0] = clamp_point(reader_.read_3bd());
      slots[3] = clamp_point(reader_.read_3bd());
      reader_.read_bd();  // leader length
      break;
    case kTypeDimensionDiameter:
      slots[3] = clamp_point(reader_.read_3bd());
      slots[0] = clamp_point(reader_.read_3bd());
      reader_.read_bd();  // leader length
      break;
    default:
      // An unknown type reads nothing and is rejected.
      return DecodeOutcome::implausible_value;
  }
  // A read past the end anywhere in the switch surfaces here as read_past_end. The slots may then
  // hold partial data.
  return reader_.has_error() ? DecodeOutcome::read_past_end : DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_dimension(const cad::Entity& tmpl, cad::EntitySink& sink,
                                              const VersionFeatures& version, std::int32_t type) {
  const DimensionCommon common = read_dimension_common(reader_, version);
  // Stops before the points if the common data already ran out.
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  DimensionPoints slots;
  const DecodeOutcome points = read_dimension_points(type, slots);
  if (points != DecodeOutcome::decoded) return points;
  cad::Entity entity = tmpl;
  const cad::DimensionGeometry& dimension =
      entity.set_geometry<cad::GeometryKind::dimension>(make_dimension(common, slots));
  // The bounds span only point 0 and the text midpoint, passed as the start and end of a line.
  entity.bounds = line_bounds({dimension.points[0], dimension.points[1]});
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
