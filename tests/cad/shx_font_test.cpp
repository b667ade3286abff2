/*
 * Checks ShxFont::parse and ShxFont::load_file on built and patched font images, comparing the
 * text of cad::shx_last_error after each failure. Images from testsupport::font_image have a
 * 16-byte header with the version, glyph count and index offset at 0, 2 and 4. Index entries take
 * 7 bytes each when the name is empty: code, name length and offset. Each glyph record is an
 * 8-byte box, a 32-bit program length and the program. put_u16 and put_u32 patch these
 * little-endian fields, and parse_error parses an exact-size copy so that a read outside shows
 * under the sanitizer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/font_state.h"
#include "cad/shx_font.h"
#include "tests/support/font_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first; at + 1 must be inside the vector, since operator[] does no check.
void put_u16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  put_u16(bytes, at, static_cast<std::uint16_t>(value));
  put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Parses an exact-size copy; the last-error text on failure, "" on success.
std::string parse_error(const Bytes& bytes, cad::ShxFont& font) {
  const Bytes exact(bytes);
  if (cad::ShxFont::parse(exact.data(), exact.size(), font)) return "";
  return cad::shx_last_error();
}

Bytes one_glyph_font() {
  return testsupport::font_image({{65, {1, 10, 0, 0}}});
}

TEST(ShxFont, HeaderAndIndexRules) {
  const Bytes valid = one_glyph_font();  // 16 + 7 + 16 bytes
  const struct {
    const char* name;
    std::function<void(Bytes&)> change;
    const char* error;
  } cases[] = {
      {"20-byte file", [](Bytes& b) { b.resize(20); }, "File too small for SHX header"},
      {"version 0", [](Bytes& b) { put_u16(b, 0, 0); }, "Unknown SHX version: 0"},
      {"version 11", [](Bytes& b) { put_u16(b, 0, 11); }, "Unknown SHX version: 11"},
      {"version 10", [](Bytes& b) { put_u16(b, 0, 10); }, ""},
      {"index offset at the size",
       [](Bytes& b) { put_u32(b, 4, static_cast<std::uint32_t>(b.size())); },
       "Invalid offset in SHX header"},
      {"offset at 12 at the size",
       [](Bytes& b) { put_u32(b, 12, static_cast<std::uint32_t>(b.size())); },
       "Invalid offset in SHX header"},
      {"index cut short", [](Bytes& b) { put_u32(b, 4, static_cast<std::uint32_t>(b.size() - 6)); },
       "Unexpected end of index at glyph 0"},
      {"second entry missing",
       [](Bytes& b) {
         put_u16(b, 2, 2);
         // With a count of 2, the index now starts 9 bytes before the end, where one 7-byte entry
         // fits but a second does not.
         put_u32(b, 4, static_cast<std::uint32_t>(b.size() - 9));
       },
       "Unexpected end of index at glyph 1"},
      {"name past the end",
       [](Bytes& b) {
         // From 8 bytes before the end come the code and then a name length of 3, which leaves 5
         // bytes for a 3-byte name plus a 4-byte offset.
         put_u32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         b[b.size() - 6] = 3;
       },
       "Invalid name length at glyph 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = valid;
    c.change(bytes);
    cad::ShxFont font;
    EXPECT_EQ(parse_error(bytes, font), c.error);
  }
}

TEST(ShxFont, NameLengthsAbove32CountAs32) {
  Bytes bytes(16 + 7 + 32, 0);
  put_u16(bytes, 0, 1);
  put_u16(bytes, 2, 1);
  put_u32(bytes, 4, 16);
  put_u16(bytes, 16, 65);
  // 200 is read as 32, so the offset field sits after 32 name bytes, at 51.
  bytes[18] = 200;
  // The glyph record starts where the file now ends, at 55.
  put_u32(bytes, 19 + 32, static_cast<std::uint32_t>(bytes.size()));
  const Bytes glyph = {0xFE, 0xFF, 0, 0, 8, 0, 9, 0, 0, 0, 0, 0};  // box, no shape
  bytes.insert(bytes.end(), glyph.begin(), glyph.end());
  cad::ShxFont font;
  ASSERT_EQ(parse_error(bytes, font), "");
  EXPECT_EQ(font.version, 1);
  EXPECT_EQ(font.glyph_count, 1);
  ASSERT_EQ(font.glyphs.count(65), 1u);
  const cad::ShxGlyph& stored = font.glyphs.at(65);
  EXPECT_EQ(stored.name, "shape_65");
  EXPECT_TRUE(stored.points.empty());
  EXPECT_EQ(stored.bounds.min, cad::Point3f(-2, 0, 0));
  EXPECT_EQ(stored.bounds.max, cad::Point3f(8, 9, 0));
}

TEST(ShxFont, GlyphsOutsideTheFileAreDroppedAndLaterCodesReplace) {
  Bytes bytes = testsupport::font_image({{65, {1, 1, 0}}, {66, {1, 2, 0}}, {65, {1, 3, 0}}});
  put_u32(bytes, 16 + 7 + 3, static_cast<std::uint32_t>(bytes.size()));  // 66 beyond the end
  cad::ShxFont font;
  ASSERT_EQ(parse_error(bytes, font), "");
  // The dropped 66 leaves only code 65, and the later 65 entry, a line of 3, replaced the first.
  EXPECT_EQ(font.glyphs.size(), 1u);
  EXPECT_EQ(font.glyphs.at(65).points.back(), cad::Point3f(3, 0, 0));

  Bytes long_shape = testsupport::font_image({{65, {1, 1, 0}}});
  put_u32(long_shape, 16 + 7 + 8, 4);  // one byte more than the file holds
  cad::ShxFont dropped;
  ASSERT_EQ(parse_error(long_shape, dropped), "");
  EXPECT_TRUE(dropped.glyphs.empty());
}

// Index entries that all name one long program run it once each until the
// font's steps, 32 per byte of its file, run out: such a font is refused.
TEST(ShxFont, EntriesSharingOneLongProgramRunOutOfSteps) {
  Bytes arcs;  // two steps each: the code, and the last step of an arc drawn with the pen up
  // Code 10 with radius bytes 0, 1 is a radius-256 arc; with no pen-down code first it draws
  // nothing.
  for (int i = 0; i < 1000; ++i) arcs.insert(arcs.end(), {10, 0, 0, 1});
  arcs.push_back(0);
  const std::size_t run_steps = 2001;
  std::vector<testsupport::FontGlyph> glyphs{{0, arcs}};
  for (std::uint16_t code = 1; code < 400; ++code) glyphs.push_back({code, {}});
  Bytes bytes = testsupport::font_image(glyphs);
  cad::ShxFont sound;
  ASSERT_EQ(parse_error(bytes, sound), "");
  EXPECT_EQ(sound.glyphs.size(), glyphs.size());

  // Glyph 0's record starts right after the 400 seven-byte index entries.
  const std::uint32_t shared = static_cast<std::uint32_t>(16 + 7 * glyphs.size());
  for (std::size_t i = 1; i < glyphs.size(); ++i) put_u32(bytes, 16 + 7 * i + 3, shared);
  // Integer division gives how many whole runs fit the budget; the next run, at glyph index runs,
  // is the one refused.
  const std::size_t runs = bytes.size() * cad::kShapeStepsPerFontByte / run_steps;
  ASSERT_LT(runs, glyphs.size());
  cad::ShxFont font;
  EXPECT_EQ(
      parse_error(bytes, font),
      "Shape programs take more than 32 steps per font byte at glyph " + std::to_string(runs));
}

TEST(ShxFont, LoadFileReportsWhatFailedAndKeepsTheLastError) {
  const testsupport::TempFolder folder;
  const std::string missing = (folder / "missing.shx").string();
  cad::ShxFont font;
  EXPECT_FALSE(cad::ShxFont::load_file(missing, font));
  EXPECT_EQ(cad::shx_last_error(), "Failed to open file: " + missing);
  // A directory path fails to open as well.
  EXPECT_FALSE(cad::ShxFont::load_file(folder.path().string(), font));
  EXPECT_EQ(cad::shx_last_error(), "Failed to open file: " + folder.path().string());

  const auto large = folder / "large.shx";
  testsupport::write_bytes(large, one_glyph_font());
  std::filesystem::resize_file(large, cad::kMaxFontFileBytes + 1);  // sparse
  EXPECT_FALSE(cad::ShxFont::load_file(large.string(), font));
  EXPECT_EQ(cad::shx_last_error(), "File too large: " + large.string());

  const auto good = folder / "good.shx";
  testsupport::write_bytes(good, one_glyph_font());
  ASSERT_TRUE(cad::ShxFont::load_file(good.string(), font));
  EXPECT_EQ(font.glyphs.size(), 1u);
  // The later success leaves the previous error text in place.
  EXPECT_EQ(cad::shx_last_error(), "File too large: " + large.string());
}

// Every prefix and every single-byte change of a valid file parses without
// reading outside it.
TEST(ShxFont, CutAndFlippedFilesNeverReadOutside) {
  const Bytes valid = testsupport::sample_font_image();
  {
    cad::ShxFont font;
    ASSERT_EQ(parse_error(valid, font), "");
    ASSERT_EQ(font.glyphs.size(), 4u);
  }
  // Results are ignored; only a read outside the exact-size copy would fail here, under the
  // sanitizer.
  for (std::size_t size = 0; size < valid.size(); ++size) {
    cad::ShxFont font;
    parse_error(Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size)), font);
  }
  for (std::size_t at = 0; at < valid.size(); ++at) {
    for (const std::uint8_t value : {0x00, 0x01, 0x07, 0x0A, 0x7F, 0x80, 0xFF}) {
      // A value equal to the current byte would leave the file unchanged.
      if (value == valid[at]) continue;
      Bytes changed = valid;
      changed[at] = value;
      cad::ShxFont font;
      parse_error(changed, font);
    }
  }
}

}  // namespace
