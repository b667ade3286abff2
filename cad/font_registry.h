#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "cad/font_search.h"
#include "cad/records.h"
#include "cad/shx_font.h"

namespace cad {

// Fonts loaded by path, each read once and kept. A path that failed to load
// is read again only once its file has changed (size or modification time),
// so that styles naming a broken font read it once. Safe to use from several
// threads.
class FontRegistry {
 public:
  // Sets the style's font_index and big_font_index for the fonts found;
  // true when one of them loaded. Nothing happens unless load_fonts is set.
  bool resolve_text_style_fonts(TextStyle& style, const std::string& directory);

  // Index of the font read from `path`, or -1.
  std::int32_t load_font(const std::string& path);
  std::int32_t load_big_font(const std::string& path);

  std::size_t font_count() const;
  std::size_t big_font_count() const;
  // A loaded font (it never changes or moves), or null.
  const ShxFont* font(std::int32_t index) const;
  const ShxFont* big_font(std::int32_t index) const;

 private:
  struct FontTable {
    std::deque<ShxFont> fonts;
    std::unordered_map<std::string, std::int32_t> indices;
    std::unordered_map<std::string, FontFileStamp> failed;  // each as its file was then
  };

  static std::int32_t load_into(FontTable& table, const std::string& path, bool big_font);
  static const ShxFont* font_at(const FontTable& table, std::int32_t index);
  static std::size_t count_of(const FontTable& table);

  FontTable fonts_;
  FontTable big_fonts_;
};

// The process-wide registry, created on first use.
FontRegistry& font_registry();

}  // namespace cad
