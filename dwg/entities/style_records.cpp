/*
 * Reads a STYLE table record's fields in their fixed stream order into a TextStyle. It derives
 * whether fonts must be loaded, lets the global font registry resolve the style's fonts, and adds
 * the style to the sink, whose index is returned. Truncated data returns -1 before the registry or
 * the sink is touched.
 */
#include "dwg/entities/style_records.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "cad/font_registry.h"
#include "dwg/entities/table_record_fields.h"

namespace dwg {

namespace {

// Style flags as DXF keeps them.
constexpr std::int32_t kShapeFile = 0x1;
constexpr std::int32_t kVertical = 0x4;

// Names shorter than five characters fail, so ".shx" alone does not count. The test ignores case,
// so "A.SHX" matches.
bool ends_with_shx(const std::string& file) {
  if (file.size() < 5) return false;
  std::string tail = file.substr(file.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".shx";
}

}  // namespace

std::int32_t parse_text_style(BitReader& reader, cad::EntitySink& sink,
                              const VersionFeatures& version) {
  cad::TextStyle style;
  style.name = read_table_entry_name(reader, version);
  style.style_flags = reader.read_b() ? kShapeFile : 0;
  style.style_flags |= reader.read_b() ? kVertical : 0;
  style.fixed_height = static_cast<float>(reader.read_bd());
  style.width_factor = static_cast<float>(reader.read_bd());
  style.oblique_angle = static_cast<float>(reader.read_bd());
  reader.read_rc();  // generation flags
  reader.read_bd();  // last height used
  style.font_file = reader.read_text();
  style.big_font_file = reader.read_text();
  if (reader.has_error()) return -1;
  // Fonts are loaded when a big font is named or the main font file is an .shx.
  style.load_fonts = !style.big_font_file.empty() || ends_with_shx(style.font_file);
  cad::font_registry().resolve_text_style_fonts(style, "");
  return sink.add_text_style(std::move(style));
}

}  // namespace dwg
