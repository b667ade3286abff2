/*
 * Reads an SHX font image into glyph outlines. parse checks the header, reads the index entries,
 * then runs each entry's shape program through run_shape_codes. Glyphs are kept by code, so a
 * later entry with the same code replaces the earlier one. One step budget and one point budget
 * span all glyphs; running out of steps refuses the whole font, while records outside the image
 * are only skipped. Each failure stores its text as the last error and returns false.
 */
#include "cad/shx_font.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <utility>

#include "cad/font_search.h"
#include "cad/font_state.h"
#include "cad/shape_codes.h"

namespace cad {

namespace {

constexpr std::uint16_t kMaxShxVersion = 10;
constexpr std::size_t kMaxIndexNameBytes = 32;
// An index entry is a two-byte code, a name-length byte, the name, then a four-byte glyph offset.
constexpr std::size_t kIndexEntryFixedBytes = 7;
// A glyph record holds four 16-bit bounds, then the 32-bit program length at byte 8, then the
// program.
constexpr std::size_t kGlyphRecordBytes = 12;

std::uint16_t read_u16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::int16_t read_i16(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(read_u16(bytes));
}

std::uint32_t read_u32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(read_u16(bytes)) |
         (static_cast<std::uint32_t>(read_u16(bytes + 2)) << 16);
}

bool fail(std::string text) {
  set_shx_last_error(std::move(text));
  return false;
}

// The glyph whose record starts at `record`, its outline read within `budget`
// points and the steps left; none when the steps run out.
std::optional<ShxGlyph> read_glyph(std::uint16_t code, const std::uint8_t* record,
                                   std::uint32_t shape_length, const ShxFont& font,
                                   std::size_t budget, std::size_t& steps_left) {
  ShxGlyph glyph;
  glyph.code = code;
  glyph.name = "shape_" + std::to_string(code);
  glyph.bounds.min = {static_cast<float>(read_i16(record)),
                      static_cast<float>(read_i16(record + 2)), 0.0f};
  glyph.bounds.max = {static_cast<float>(read_i16(record + 4)),
                      static_cast<float>(read_i16(record + 6)), 0.0f};
  // The font goes in so subshapes can copy glyphs parsed before this one. Hitting the point budget
  // still succeeds with a cut outline.
  if (!run_shape_codes(record + kGlyphRecordBytes, shape_length, glyph.points,
                       glyph.segment_markers, &font, budget, steps_left)) {
    return std::nullopt;
  }
  return glyph;
}

}  // namespace

bool parse_shx_header(const std::uint8_t* bytes, std::size_t size, ShxHeader& header) {
  // This check comes first so that all 16 header bytes can be read.
  if (size < kShxHeaderBytes) return fail("File too small for SHX header");
  header.version = read_u16(bytes);
  if (header.version == 0 || header.version > kMaxShxVersion) {
    return fail("Unknown SHX version: " + std::to_string(header.version));
  }
  header.glyph_count = read_u16(bytes + 2);
  header.index_offset = read_u32(bytes + 4);
  header.reserved = read_u32(bytes + 8);
  header.checked_offset = read_u32(bytes + 12);
  // The reserved word is read but not checked.
  if (header.checked_offset >= size || header.index_offset >= size) {
    return fail("Invalid offset in SHX header");
  }
  return true;
}

bool parse_shx_index(const std::uint8_t* bytes, std::size_t size, std::uint32_t index_offset,
                     std::uint16_t glyph_count, std::vector<ShxIndexEntry>& entries) {
  entries.clear();
  // Clamping keeps size - pos from wrapping when the offset lies past the end.
  std::size_t pos = std::min<std::size_t>(index_offset, size);
  // A large count in a small file reserves only what the remaining bytes could hold.
  entries.reserve(std::min<std::size_t>(glyph_count, (size - pos) / kIndexEntryFixedBytes));
  for (std::uint16_t i = 0; i < glyph_count; ++i) {
    if (size - pos < kIndexEntryFixedBytes) {
      return fail("Unexpected end of index at glyph " + std::to_string(i));
    }
    const std::uint16_t code = read_u16(bytes + pos);
    // A name length of 3 puts the offset at pos + 6 and the next entry at pos + 10; the name bytes
    // are skipped.
    const std::size_t name_length = std::min<std::size_t>(bytes[pos + 2], kMaxIndexNameBytes);
    if (size - pos < kIndexEntryFixedBytes + name_length) {
      return fail("Invalid name length at glyph " + std::to_string(i));
    }
    entries.push_back({code, read_u32(bytes + pos + 3 + name_length)});
    pos += kIndexEntryFixedBytes + name_length;
  }
  return true;
}

bool ShxFont::parse(const std::uint8_t* bytes, std::size_t size, ShxFont& font) {
  if (size < kMinShxFileBytes) return fail("File too small for SHX header");
  ShxHeader header;
  if (!parse_shx_header(bytes, size, header)) return false;
  // A font refused for its index keeps these two values; its glyphs are cleared only after the
  // index parses.
  font.version = header.version;
  font.glyph_count = header.glyph_count;
  std::vector<ShxIndexEntry> entries;
  if (!parse_shx_index(bytes, size, header.index_offset, header.glyph_count, entries)) {
    return false;
  }
  font.glyphs.clear();
  std::size_t font_points = 0;
  std::size_t steps_left =
      size > SIZE_MAX / kShapeStepsPerFontByte ? SIZE_MAX : size * kShapeStepsPerFontByte;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ShxIndexEntry& entry = entries[i];
    const std::size_t offset = entry.glyph_offset;
    // Records that start outside the image, lack their 12 header bytes or run past the end are
    // skipped without failing.
    if (offset >= size || size - offset < kGlyphRecordBytes) continue;
    const std::uint32_t shape_length = read_u32(bytes + offset + 8);
    if (shape_length > size - offset - kGlyphRecordBytes) continue;
    const auto earlier = font.glyphs.find(entry.code);
    // The earlier glyph's points leave the total before it is replaced. While the new glyph is
    // read, the earlier one is still in the font for subshapes.
    if (earlier != font.glyphs.end()) font_points -= earlier->second.points.size();
    // font_points never exceeds kMaxFontPoints, since each glyph stays within its budget, so this
    // cannot wrap: with 4,194,300 held, the next glyph gets 4.
    const std::size_t budget = std::min(kMaxGlyphPoints, kMaxFontPoints - font_points);
    std::optional<ShxGlyph> glyph =
        read_glyph(entry.code, bytes + offset, shape_length, font, budget, steps_left);
    if (!glyph) {
      return fail("Shape programs take more than " + std::to_string(kShapeStepsPerFontByte) +
                  " steps per font byte at glyph " + std::to_string(i));
    }
    font_points += glyph->points.size();
    font.glyphs.insert_or_assign(entry.code, std::move(*glyph));
  }
  return true;
}

bool ShxFont::load_file(const std::string& path, ShxFont& font) {
  // Only regular files: opening a pipe or a device could block or never end.
  if (!is_regular_font_file(path)) return fail("Failed to open file: " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Failed to open file: " + path);
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  in.seekg(0, std::ios::beg);
  if (!in || end < 0) return fail("Failed to read file: " + path);
  // The limit is checked before the buffer is allocated.
  if (static_cast<std::uintmax_t>(end) > kMaxFontFileBytes) {
    return fail("File too large: " + path);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), end)) {
    return fail("Failed to read file: " + path);
  }
  return parse(bytes.data(), bytes.size(), font);
}

}  // namespace cad
