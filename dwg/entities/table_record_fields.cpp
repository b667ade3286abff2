/*
 * Shared readers and converters for table records: reading past a record's name and xref fields,
 * searching an object's handle stream for a handle already mapped to a record index, and turning
 * stored colours into RGBA values, with -1 meaning no colour.
 */
#include "dwg/entities/table_record_fields.h"

#include "cad/color.h"

namespace dwg {

std::string read_table_entry_name(BitReader& reader, const VersionFeatures& version) {
  std::string name = reader.read_text();
  reader.read_b();                            // referenced
  // Every field after the name must be consumed in this version-dependent order, or the fields
  // that follow are read from the wrong bits.
  if (!version.from_r2007) reader.read_bs();  // xref index
  reader.read_b();                            // xref dependent
  return name;
}

std::int32_t find_mapped_handle(const ObjectView& object, const HandleIndexMap& known,
                                std::uint32_t max_handles) {
  if (!object.handle_stream_usable()) return -1;
  BitReader stream = object.handle_stream();
  // Each handle is resolved against the object's own handle before lookup; the first mapped one
  // wins, so stream order decides the index returned.
  for (std::uint32_t i = 0; i < max_handles; ++i) {
    const HandleRef ref = stream.read_handle();
    if (stream.has_error()) return -1;
    const auto found = known.find(resolve_handle_ref(object.handle(), ref));
    if (found != known.end()) return found->second;
  }
  return -1;
}

std::int32_t rgb_to_rgba(std::uint32_t rgb) {
  const std::uint32_t rgba =
      ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16) | 0xFF000000u;
  return static_cast<std::int32_t>(rgba);
}

std::int32_t palette_color(std::int32_t index) {
  if (index < 1 || index > 255) return -1;
  return static_cast<std::int32_t>(cad::aci_to_rgba(index));
}

std::int32_t cmc_rgba(const CmcColor& color, const VersionFeatures& version) {
  if (!version.from_r2004) return palette_color(color.color_index);
  switch (color_method(color.rgb)) {
    case kColorMethodIndex:
      return palette_color(static_cast<std::int32_t>(color.rgb & 0xFFu));
    case kColorMethodRgb:
      return rgb_to_rgba(color.rgb & 0xFFFFFFu);
    default:
      return -1;
  }
}

void skip_bd(BitReader& reader, int count) {
  for (int i = 0; i < count; ++i) reader.read_bd();
}

}  // namespace dwg
