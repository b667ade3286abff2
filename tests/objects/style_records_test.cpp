/*
 * Checks that a text style table record, built with RecordImage and passed through
 * testsupport::parse_record, becomes one cad::TextStyle in the scene graph. Its handle must also
 * appear in both the text-style and the dim-style handle tables. style_image writes the fields in
 * one fixed order: name, two flags, sizes, generation, font names, then a handle. Each test varies
 * only the flags or the font names. The tests cover five versions, which font names mark a style
 * for font loading, and a cut-short record that must leave the graph and tables empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "dwg/bits/object_type_codes.h"
#include "tests/support/record_image.h"

namespace {

using dwg::DwgVersion;
using testsupport::ParsedRecords;
using testsupport::RecordImage;

// Every style image is written under this handle, and the tests look it up in the handle tables to
// see that the record was registered.
constexpr std::uint64_t kStyleHandle = 0x11;

// The parts of a style record the tests vary; the defaults give a plain TrueType font and no big
// font.
struct StyleFields {
  bool shape_file = false;
  bool vertical = false;
  std::string font = "arial.ttf";
  std::string big_font;
};

// Writes the main-stream values in the order the parser reads them, so moving one write shifts
// every later field. The fixed sizes 2.5, 0.8 and 0.25 are what the first test expects back.
RecordImage style_image(DwgVersion version, const StyleFields& fields) {
  RecordImage image(version, dwg::kTypeStyle, kStyleHandle);
  image.write_entry("Notes");
  image.main().write_b(fields.shape_file);
  image.main().write_b(fields.vertical);
  image.main().write_bd(2.5);   // fixed height
  image.main().write_bd(0.8);   // width factor
  image.main().write_bd(0.25);  // oblique angle
  image.main().write_rc(0);     // generation
  image.main().write_bd(2.5);   // last height
  image.write_text(fields.font);
  image.write_text(fields.big_font);
  image.handles().write_handle(4, 0x3);
  return image;
}

// The expected style_flags come from the two booleans: shape file alone gives 1 and vertical alone
// gives 4.
TEST(StyleRecords, FontFilesSizesAndFlagsInEveryVersion) {
  const struct {
    bool shape_file;
    bool vertical;
    std::int32_t flags;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 4}};
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2004,
                                   DwgVersion::r2010, DwgVersion::r2018}) {
    for (const auto& c : cases) {
      // The trace value joins version and expected flags, so a failure names both, e.g. version
      // value times 10 plus 4.
      SCOPED_TRACE(static_cast<int>(version) * 10 + c.flags);
      StyleFields fields;
      fields.shape_file = c.shape_file;
      fields.vertical = c.vertical;
      RecordImage image = style_image(version, fields);
      ParsedRecords parsed;
      testsupport::parse_record(image, parsed);
      ASSERT_EQ(parsed.index, 0);
      const cad::TextStyle& style = parsed.graph.text_styles()[0];
      EXPECT_EQ(style.name, "Notes");
      EXPECT_EQ(style.font_file, "arial.ttf");
      EXPECT_EQ(style.big_font_file, "");
      EXPECT_FLOAT_EQ(style.fixed_height, 2.5f);
      EXPECT_FLOAT_EQ(style.width_factor, 0.8f);
      EXPECT_FLOAT_EQ(style.oblique_angle, 0.25f);
      EXPECT_EQ(style.style_flags, c.flags);
      // Index 0 in both maps shows the one style was entered under kStyleHandle as a text style
      // and as a dim style.
      EXPECT_EQ(parsed.tables.text_style_handles.at(kStyleHandle), 0);
      EXPECT_EQ(parsed.tables.dim_style_handles.at(kStyleHandle), 0);
    }
  }
}

// Loading is marked for a name ending ".SHX" in any case, such as "TXT.SHX", or when a big font is
// named. A bare "txt", a name that is only ".shx" and a .ttf name with no big font are not marked.
TEST(StyleRecords, ShapeFontsAndBigFontsAreMarkedForLoading) {
  const struct {
    const char* font;
    const char* big_font;
    bool load_fonts;
  } cases[] = {
      {"TXT.SHX", "", true},
      {"txt", "", false},
      {".shx", "", false},
      {"arial.ttf", "", false},
      {"arial.ttf", "big.shx", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    StyleFields fields;
    fields.font = c.font;
    fields.big_font = c.big_font;
    RecordImage image = style_image(DwgVersion::r2000, fields);
    ParsedRecords parsed;
    testsupport::parse_record(image, parsed);
    ASSERT_EQ(parsed.index, 0);
    const cad::TextStyle& style = parsed.graph.text_styles()[0];
    EXPECT_EQ(style.load_fonts, c.load_fonts);
    EXPECT_EQ(style.font_index, -1);  // no font file is found
  }
}

TEST(StyleRecords, TruncatedDataAddsNothing) {
  RecordImage image = style_image(DwgVersion::r2000, {});
  ParsedRecords parsed;
  // Cutting 8 bits off the end leaves index -1, with no style and no handle entry, so a partly
  // read record is not kept.
  testsupport::parse_record(image, parsed, 8);
  EXPECT_EQ(parsed.index, -1);
  EXPECT_TRUE(parsed.graph.text_styles().empty());
  EXPECT_TRUE(parsed.tables.text_style_handles.empty());
}

}  // namespace
