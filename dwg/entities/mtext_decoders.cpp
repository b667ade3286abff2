// Decoders of MTEXT and TOLERANCE: one entity per object, or none.
#include <cmath>

#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/mtext_fields.h"

namespace dwg {

namespace {

using cad::GeometryKind;

// Every TOLERANCE text gets this fixed height, since no height is read from the object.
constexpr float kToleranceHeight = 2.5f;

// NaN, infinity, zero and negatives all become 0; for example -3.0 gives 0 and 12.5 gives 12.5.
float positive_or_zero(double value) {
  return std::isfinite(value) && value > 0.0 ? clamp_to_float(value) : 0.0f;
}

}  // namespace

MTextFields read_mtext_fields(BitReader& reader, const VersionFeatures& version) {
  MTextFields f;
  f.insertion = reader.read_3bd();
  f.extrusion = reader.read_3bd();
  f.direction = reader.read_3bd();
  f.rect_width = reader.read_bd();
  if (version.from_r2007) f.rect_height = reader.read_bd();
  f.height = reader.read_bd();
  f.attachment = reader.read_bs();
  f.drawing_direction = reader.read_bs();
  // The extents are read only to move the reader past them, so the text that follows starts at the
  // right bit.
  reader.read_bd();  // extents height
  reader.read_bd();  // extents width
  f.text = reader.read_text();
  if (version.from_r2000) {
    f.line_spacing_style = reader.read_bs();
    f.line_spacing_factor = reader.read_bd();
    reader.read_b();
  }
  return f;
}

DecodeOutcome EntityDecoder::decode_mtext(const cad::Entity& tmpl, cad::EntitySink& sink,
                                          const VersionFeatures& version) {
  MTextFields f = read_mtext_fields(reader_, version);
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // Only x and y of the insertion are checked; a zero, negative or non-finite height rejects the
  // entity.
  if (!is_plausible_coordinate(f.insertion.x) || !is_plausible_coordinate(f.insertion.y) ||
      !std::isfinite(f.height) || f.height <= 0.0) {
    return DecodeOutcome::implausible_value;
  }
  const OcsPlacement placement(f.extrusion);
  // With an OCS the direction goes through the same frame as the insertion; otherwise its z is
  // dropped.
  const cad::Point3f axis =
      placement.use_ocs
          ? ocs_transform(f.direction.x, f.direction.y, f.direction.z, placement.frame)
          : cad::Point3f{static_cast<float>(f.direction.x), static_cast<float>(f.direction.y),
                         0.0f};
  cad::TextGeometry text;
  text.insertion = placement.place(f.insertion);
  text.height = clamp_to_float(f.height);
  // The rotation is the angle of the x axis; a direction of (0, 1) gives pi/2.
  text.rotation = std::atan2(axis.y, axis.x);
  text.rect_width = positive_or_zero(f.rect_width);
  text.rect_height = positive_or_zero(f.rect_height);
  text.text = std::move(f.text);
  text.horizontal_alignment = f.attachment;
  text.drawing_direction = f.drawing_direction;
  text.line_spacing_style = f.line_spacing_style;
  text.line_spacing_factor = clamp_to_float(f.line_spacing_factor);
  cad::Entity entity = tmpl;
  // The bounds are taken before the text is moved into the entity.
  entity.bounds = text_bounds(text);
  entity.set_geometry<GeometryKind::mtext>(std::move(text));
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_tolerance(const cad::Entity& tmpl, cad::EntitySink& sink,
                                              const VersionFeatures& version) {
  // Before R2000 three extra values come first and are read past.
  if (!version.from_r2000) {
    // R14 only: a BS and two BD, all 0 in the samples.
    reader_.read_bs();
    reader_.read_bd();
    reader_.read_bd();
  }
  const Vec3d insertion = reader_.read_3bd();
  const Vec3d direction = reader_.read_3bd();
  reader_.read_3bd();  // extrusion
  cad::TextGeometry text;
  text.text = reader_.read_text();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // An empty text becomes "TOL" so the entity still has something to draw.
  if (text.text.empty()) text.text = "TOL";
  // Insertion point and x direction are world values whatever the extrusion.
  text.insertion = {clamp_to_float(insertion.x), clamp_to_float(insertion.y), 0.0f};
  text.rotation = std::atan2(clamp_to_float(direction.y), clamp_to_float(direction.x));
  text.height = kToleranceHeight;
  cad::Entity entity = tmpl;
  const cad::Point3f& p = text.insertion;
  // A fixed box 25 wide and 7 tall around the insertion; an insertion at (10, 10) gives (5, 8) to
  // (30, 15).
  entity.bounds = {{p.x - 5.0f, p.y - 2.0f, 0.0f}, {p.x + 20.0f, p.y + 5.0f, 0.0f}};
  entity.set_geometry<GeometryKind::tolerance>(std::move(text));
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
