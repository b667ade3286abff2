/*
 * Loads SHX fonts into two path-keyed tables, regular and big, guarded by the shared font mutex.
 * load_into checks the cache and the failure stamps under the lock, reads the file without it,
 * then relocks to record the failure or the new font. The deque keeps returned font pointers
 * stable as fonts are added.
 */
#include "cad/font_registry.h"

#include <mutex>
#include <optional>
#include <utility>

#include "cad/font_search.h"
#include "cad/font_state.h"

namespace cad {

bool FontRegistry::resolve_text_style_fonts(TextStyle& style, const std::string& directory) {
  if (!style.load_fonts) return false;
  bool loaded = false;
  std::string path;
  if (find_font_file(style.font_file, path, directory)) {
    // Assigned even when loading fails, so the index becomes -1.
    style.font_index = load_font(path);
    loaded = style.font_index >= 0;
  }
  // Tried even when the main font failed, and only when the style names a big font.
  if (!style.big_font_file.empty() && find_font_file(style.big_font_file, path, directory)) {
    style.big_font_index = load_big_font(path);
    loaded = loaded || style.big_font_index >= 0;
  }
  return loaded;
}

std::int32_t FontRegistry::load_font(const std::string& path) {
  return load_into(fonts_, path, false);
}

std::int32_t FontRegistry::load_big_font(const std::string& path) {
  return load_into(big_fonts_, path, true);
}

std::size_t FontRegistry::font_count() const {
  return count_of(fonts_);
}
std::size_t FontRegistry::big_font_count() const {
  return count_of(big_fonts_);
}

const ShxFont* FontRegistry::font(std::int32_t index) const {
  return font_at(fonts_, index);
}

const ShxFont* FontRegistry::big_font(std::int32_t index) const {
  return font_at(big_fonts_, index);
}

// The file is read without the lock; when two threads read one path at
// once, the first to finish is kept. A failure repeated from memory leaves
// the last-error text as it is.
std::int32_t FontRegistry::load_into(FontTable& table, const std::string& path, bool big_font) {
  // Taken before the read: a file changed while it is read differs from it.
  const std::optional<FontFileStamp> stamp = font_file_stamp(path);
  {
    const std::lock_guard<std::mutex> lock(font_mutex());
    const auto found = table.indices.find(path);
    if (found != table.indices.end()) return found->second;
    const auto failed = table.failed.find(path);
    // A nullopt stamp never equals a stored one, so a file that cannot be queried is read again on
    // every call.
    if (failed != table.failed.end() && stamp == failed->second) return -1;
  }
  ShxFont font;
  if (!ShxFont::load_file(path, font)) {
    const std::lock_guard<std::mutex> lock(font_mutex());
    // Without a stamp nothing is recorded, so the next call reads the file again.
    if (stamp) table.failed.insert_or_assign(path, *stamp);
    return -1;
  }
  font.name = path;
  font.path = path;
  font.is_big_font = big_font;
  const std::lock_guard<std::mutex> lock(font_mutex());
  table.failed.erase(path);
  // try_emplace keeps the entry of a thread that finished first; this thread's font is then
  // dropped and the earlier index returned.
  const auto [entry, added] =
      table.indices.try_emplace(path, static_cast<std::int32_t>(table.fonts.size()));
  if (added) table.fonts.push_back(std::move(font));
  return entry->second;
}

const ShxFont* FontRegistry::font_at(const FontTable& table, std::int32_t index) {
  const std::lock_guard<std::mutex> lock(font_mutex());
  // Negative or past-the-end indices, including -1 from a failed load, give null.
  if (index < 0 || static_cast<std::size_t>(index) >= table.fonts.size()) return nullptr;
  return &table.fonts[static_cast<std::size_t>(index)];
}

std::size_t FontRegistry::count_of(const FontTable& table) {
  const std::lock_guard<std::mutex> lock(font_mutex());
  return table.fonts.size();
}

FontRegistry& font_registry() {
  // A function-local static, so its construction on first call is thread-safe.
  static FontRegistry registry;
  return registry;
}

}  // namespace cad
