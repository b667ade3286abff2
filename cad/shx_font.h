#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "cad/bounding_box.h"
#include "cad/point3f.h"

namespace cad {

// Larger font files are refused before anything is read.
constexpr std::uintmax_t kMaxFontFileBytes = 16u * 1024u * 1024u;
// All glyphs of one font hold at most this many outline points together
// (48 MiB); the glyph limit alone would let subshapes of a small file
// multiply into gigabytes.
constexpr std::size_t kMaxFontPoints = std::size_t{1} << 22;
// The shape programs of one font take at most this many steps per byte of
// its file together (each index entry runs its glyph's program); a font
// that needs more is refused.
constexpr std::size_t kShapeStepsPerFontByte = 32;
// Files shorter than this are refused; the header takes the first 16 bytes.
constexpr std::size_t kMinShxFileBytes = 24;
constexpr std::size_t kShxHeaderBytes = 16;

struct ShxHeader {
  std::uint16_t version = 0;
  std::uint16_t glyph_count = 0;
  std::uint32_t index_offset = 0;
  std::uint32_t reserved = 0;
  std::uint32_t checked_offset = 0;  // must lie inside the file
};

struct ShxIndexEntry {
  std::uint16_t code = 0;
  std::uint32_t glyph_offset = 0;
};

struct ShxGlyph {
  std::uint16_t code = 0;
  std::string name;
  BoundingBox bounds;
  std::vector<Point3f> points;  // consecutive pairs, one segment each
  std::vector<std::uint8_t> segment_markers;
};

struct ShxFont {
  std::string name;
  std::string path;
  std::uint16_t version = 0;
  std::uint16_t glyph_count = 0;
  std::unordered_map<std::uint16_t, ShxGlyph> glyphs;
  bool is_big_font = false;

  // Reads the whole file and parses it; false with the last-error text set.
  static bool load_file(const std::string& path, ShxFont& font);
  // Fills `font` from a font file image; false with the last-error text set.
  // Glyphs whose records fall outside the image are dropped.
  static bool parse(const std::uint8_t* bytes, std::size_t size, ShxFont& font);
};

bool parse_shx_header(const std::uint8_t* bytes, std::size_t size, ShxHeader& header);

// The index entries from `index_offset`; false when the index runs past the end.
bool parse_shx_index(const std::uint8_t* bytes, std::size_t size, std::uint32_t index_offset,
                     std::uint16_t glyph_count, std::vector<ShxIndexEntry>& entries);

}  // namespace cad
