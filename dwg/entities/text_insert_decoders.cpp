// Decoders of TEXT and ATTRIB: one text entity per object, or none.
#include <cmath>
#include <optional>
#include <string>

#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/mtext_fields.h"

namespace dwg {

namespace {

using cad::GeometryKind;

constexpr std::uint8_t kAttributeInvisible = 0x01;
// R2018 attribute types: 1 single-line; others hold a multiline text.
constexpr std::uint8_t kSingleLineAttribute = 1;

// Data flags of TEXT and ATTRIB (R2000 on): a set bit means the field is
// absent and takes its default.
constexpr std::uint8_t kNoElevation = 0x01;
constexpr std::uint8_t kNoAlignment = 0x02;
constexpr std::uint8_t kNoOblique = 0x04;
constexpr std::uint8_t kNoRotation = 0x08;
constexpr std::uint8_t kNoWidth = 0x10;
constexpr std::uint8_t kNoGeneration = 0x20;
constexpr std::uint8_t kNoHorizontal = 0x40;
constexpr std::uint8_t kNoVertical = 0x80;

// The fields of a single-line text as stored.
struct TextFields {
  double elevation = 0.0;
  Vec2d insertion;
  bool has_alignment = false;
  Vec2d alignment;
  Vec3d extrusion{0.0, 0.0, 1.0};
  double oblique = 0.0;
  double rotation = 0.0;
  double height = 0.0;
  double width_factor = 1.0;
  std::string text;
  std::uint16_t generation = 0;
  std::uint16_t horizontal = 0;
  std::uint16_t vertical = 0;
};

// R13/R14: every field present, full doubles.
TextFields read_r14_text_fields(BitReader& reader) {
  TextFields f;
  f.elevation = reader.read_bd();
  f.insertion = {reader.read_rd(), reader.read_rd()};
  f.has_alignment = true;
  f.alignment = {reader.read_rd(), reader.read_rd()};
  f.extrusion = reader.read_3bd();
  reader.read_bd();  // thickness
  f.oblique = reader.read_bd();
  f.rotation = reader.read_bd();
  f.height = reader.read_bd();
  f.width_factor = reader.read_bd();
  f.text = reader.read_text();
  f.generation = reader.read_bs();
  f.horizontal = reader.read_bs();
  f.vertical = reader.read_bs();
  return f;
}

// R2000 on: a data-flags byte says which fields are stored.
TextFields read_flagged_text_fields(BitReader& reader) {
  TextFields f;
  const std::uint8_t flags = reader.read_rc();
  const auto present = [flags](std::uint8_t bit) { return (flags & bit) == 0; };
  if (present(kNoElevation)) f.elevation = reader.read_rd();
  f.insertion = {reader.read_rd(), reader.read_rd()};
  f.has_alignment = present(kNoAlignment);
  if (f.has_alignment) {
    f.alignment.x = reader.read_dd(f.insertion.x);
    f.alignment.y = reader.read_dd(f.insertion.y);
  }
  f.extrusion = reader.read_be();
  reader.read_bt();  // thickness
  if (present(kNoOblique)) f.oblique = reader.read_rd();
  if (present(kNoRotation)) f.rotation = reader.read_rd();
  f.height = reader.read_rd();
  if (present(kNoWidth)) f.width_factor = reader.read_rd();
  f.text = reader.read_text();
  if (present(kNoGeneration)) f.generation = reader.read_bs();
  if (present(kNoHorizontal)) f.horizontal = reader.read_bs();
  if (present(kNoVertical)) f.vertical = reader.read_bs();
  return f;
}

// R2018 stores a multiline attribute's text as an MTEXT object inside the
// attribute: its own common data (in the R2013 layout), the MTEXT fields and
// their R2018 additions. Nothing for layouts not seen in real drawings (a
// background fill, an annotative text, columns, annotative data).
std::optional<std::string> read_embedded_mtext(BitReader& reader, const VersionFeatures& version) {
  reader.read_bits(2);  // entity mode
  reader.read_bl();     // reactors
  reader.read_bits(2);  // no extension dictionary, R2013 flag
  const std::uint16_t color = reader.read_bs();
  if ((color & 0x4000) == 0 && (color & 0x8000) != 0) reader.read_bl();
  if (color & 0x2000) reader.read_bl();
  reader.read_bd();     // linetype scale
  reader.read_bits(6);  // linetype, plot style and material flags
  reader.read_rc();     // shadow flags
  reader.read_bits(3);
  reader.read_bs();  // invisibility
  reader.read_rc();  // lineweight
  MTextFields fields = read_mtext_fields(reader, version);
  const bool background = reader.read_bl() != 0;
  if (background || !reader.read_b()) return std::nullopt;  // not annotative
  reader.read_bs();                                         // version
  reader.read_b();                                          // default flag
  reader.read_bl();                                         // attachment
  reader.read_3bd();                                        // x direction
  reader.read_3bd();                                        // insertion
  for (int i = 0; i < 4; ++i) reader.read_bd();             // rectangle and extents
  const bool columns = reader.read_bl() != 0;
  const bool annotative_data = reader.read_bs() != 0;
  if (columns || annotative_data) return std::nullopt;
  return std::move(fields.text);
}

// What follows the text fields of an ATTRIB: its value when it is a
// multiline one (R2018), its tag and its flags.
struct AttributeTail {
  std::string multiline_text;
  std::string tag;
  std::uint8_t flags = 0;
};

AttributeTail read_attribute_tail(BitReader& reader, const VersionFeatures& version) {
  AttributeTail tail;
  if (version.from_r2010) reader.read_rc();  // attribute version
  if (version.version >= DwgVersion::r2018 && reader.read_rc() != kSingleLineAttribute) {
    std::optional<std::string> text = read_embedded_mtext(reader, version);
    // Where the tag and flags lie is unknown: the attribute cannot be read.
    if (!text) reader.seek(~std::uint64_t{0});
    tail.multiline_text = std::move(text).value_or(std::string());
  }
  tail.tag = reader.read_text();
  reader.read_bs();  // field length
  tail.flags = reader.read_rc();
  return tail;
}

bool valid_text_placement(const TextFields& f) {
  return is_plausible_coordinate(f.insertion.x) && is_plausible_coordinate(f.insertion.y) &&
         std::isfinite(f.height) && f.height > 0.0;
}

cad::TextGeometry text_payload(TextFields&& f) {
  const OcsPlacement placement(f.extrusion);
  cad::TextGeometry text;
  text.insertion = placement.place({f.insertion.x, f.insertion.y, f.elevation});
  if (f.has_alignment) text.alignment = placement.place({f.alignment.x, f.alignment.y, 0.0});
  text.height = clamp_to_float(f.height);
  text.rotation = clamp_to_float(f.rotation);
  text.width_factor = clamp_to_float(f.width_factor);
  text.oblique = clamp_to_float(f.oblique);
  text.text = std::move(f.text);
  text.generation = f.generation;
  text.horizontal_alignment = f.horizontal;
  text.vertical_alignment = f.vertical;
  return text;
}

}  // namespace

DecodeOutcome EntityDecoder::read_text(const cad::Entity& tmpl, cad::EntitySink& sink,
                                       const VersionFeatures& version, bool is_attribute) {
  // R13/R14 store every field; R2000 on a data-flags byte says which.
  TextFields f = version.r14 ? read_r14_text_fields(reader_) : read_flagged_text_fields(reader_);
  AttributeTail tail;
  if (is_attribute) tail = read_attribute_tail(reader_, version);
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (!valid_text_placement(f)) return DecodeOutcome::implausible_value;
  cad::TextGeometry text = text_payload(std::move(f));
  if (!tail.multiline_text.empty()) text.text = std::move(tail.multiline_text);
  text.tag = std::move(tail.tag);
  text.is_attribute = is_attribute;
  cad::Entity entity = tmpl;
  if (tail.flags & kAttributeInvisible) entity.visible = false;
  entity.bounds = text_bounds(text);
  entity.set_geometry<GeometryKind::text>(std::move(text));
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
