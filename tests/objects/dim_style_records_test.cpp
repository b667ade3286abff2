/*
 * Builds DIMSTYLE records bit by bit for several DWG versions, parses each through the test
 * support parser, and checks that it becomes a dimension text style with its sizes, colours and
 * handle mapping. dim_style_image writes the fields in a fixed order that changes with the
 * version, so the parser must read them in that same order. DimValues lets each test change six of
 * the sizes. The tests cover normal values, out-of-range sizes that fall back to the TextStyle
 * defaults, and cut-off input that adds nothing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "cad/color.h"
#include "dwg/bits/object_type_codes.h"
#include "tests/support/record_image.h"

namespace {

using dwg::DwgVersion;
using testsupport::palette;
using testsupport::ParsedRecords;
using testsupport::RecordImage;

// The record's handle; the first test expects dim_style_handles to map it to text style index 0.
constexpr std::uint64_t kDimStyleHandle = 0x27;

// The default values are the ones the first test expects back, e.g. scale 2.0 read back as 2.0f.
struct DimValues {
  double scale = 2.0;
  double arrow = 3.0;
  double offset = 0.0;
  double extend = 1.5;
  double text = 3.5;
  double linear = 0.5;
};

// Writes one BD per value in list order; swapping two values would hand the parser the wrong
// sizes.
void write_bds(testsupport::BitWriter& w, std::initializer_list<double> values) {
  for (const double v : values) w.write_bd(v);
}

// A DIMSTYLE with these sizes and colours 1, 256 (by layer) and 5.
RecordImage dim_style_image(DwgVersion version, const DimValues& v) {
  RecordImage image(version, dwg::kTypeDimStyle, kDimStyleHandle);
  testsupport::BitWriter& main = image.main();
  // The version as a raw number, passed to each write_cmc call.
  const auto version_index = static_cast<std::uint8_t>(version);
  // From R2007 on, a BS and a colour follow the first nine BDs. The BS run also has 4 entries
  // instead of 3, and one more bit is written near the end.
  const bool r2007 = version >= DwgVersion::r2007;
  image.write_entry("ISO-25");
  image.write_text("");
  image.write_text("");
  // Nine BDs: scale, arrow and offset from v, then 0.38, extend and four zeros.
  write_bds(main, {v.scale, v.arrow, v.offset, 0.38, v.extend, 0.0, 0.0, 0.0, 0.0});
  if (r2007) {
    write_bds(main, {1.0, 0.78});
    main.write_bs(0);
    main.write_cmc(version_index, 0, 0xC1000000);
  }
  for (int i = 0; i < 6; ++i) main.write_b(false);
  for (int i = 0; i < (r2007 ? 4 : 3); ++i) main.write_bs(0);
  // Text height goes first and the linear factor fifth in this run of nine BDs.
  write_bds(main, {v.text, 0.09, 0.0, 25.4, v.linear, 0.0, 1.0, 0.625, 0.0});
  main.write_b(false);
  main.write_bs(2);
  for (int i = 0; i < 4; ++i) main.write_b(false);
  // From R2004 on, each colour is written with index 0 and carried only in the rgb word; before
  // that, the palette index itself goes in the index field.
  const bool true_colors = version >= DwgVersion::r2004;
  for (const std::uint32_t index : {1u, 256u, 5u}) {
    // Index 256 writes 0xC1000000; the others write 0xC3000000 OR the index, e.g. 5 gives
    // 0xC3000005. The test expects 256 back as -1 and 1 and 5 as palette entries.
    const std::uint32_t rgb = index == 256 ? 0xC1000000 : 0xC3000000 | index;
    main.write_cmc(version_index, true_colors ? 0 : static_cast<std::int16_t>(index), rgb);
  }
  for (int i = 0; i < 11; ++i) main.write_bs(0);
  main.write_b(false);
  main.write_b(false);
  for (int i = 0; i < 4; ++i) main.write_bs(0);
  main.write_b(false);
  main.write_bs(3);
  if (r2007) main.write_b(false);
  if (version >= DwgVersion::r2010) {
    main.write_b(false);
    main.write_bd(1.0);
    image.write_text("");
    main.write_bd(1.0);
    image.write_text("");
  }
  main.write_bs(0xFFFE);
  main.write_bs(0xFFFE);
  main.write_b(false);
  // One handle in the handle stream: code 4, value 0xA.
  image.handles().write_handle(4, 0xA);
  return image;
}

// The same image parses the same way in every version from R2000 on, even though the field layout
// differs between them.
TEST(DimStyleRecords, SizesAndColoursFromR2000On) {
  for (const DwgVersion version :
       {DwgVersion::r2000, DwgVersion::r2004, DwgVersion::r2010, DwgVersion::r2018}) {
    SCOPED_TRACE(static_cast<int>(version));
    RecordImage image = dim_style_image(version, {});
    ParsedRecords parsed;
    testsupport::parse_record(image, parsed);
    ASSERT_EQ(parsed.index, 0);
    const cad::TextStyle& style = parsed.graph.text_styles()[0];
    EXPECT_EQ(style.name, "ISO-25");
    EXPECT_TRUE(style.is_dimension_style);
    EXPECT_FLOAT_EQ(style.dim_scale, 2.0f);
    EXPECT_FLOAT_EQ(style.dim_arrow_size, 3.0f);
    EXPECT_FLOAT_EQ(style.dim_extension_offset, 0.0f);  // a 0 read stays 0
    EXPECT_FLOAT_EQ(style.dim_extension_extend, 1.5f);
    EXPECT_FLOAT_EQ(style.dim_text_height, 3.5f);
    EXPECT_FLOAT_EQ(style.dim_linear_factor, 0.5f);
    EXPECT_EQ(style.dimension_colors[0], palette(1));
    EXPECT_EQ(style.dimension_colors[1], -1);
    EXPECT_EQ(style.dimension_colors[2], palette(5));
    EXPECT_EQ(parsed.tables.dim_style_handles.at(kDimStyleHandle), 0);
  }
}

// Zero, negative, 2e6 and infinite sizes are each rejected, so the field keeps its TextStyle
// default instead of the value read; extend and linear stay valid and are not checked here.
TEST(DimStyleRecords, OutOfRangeSizesKeepTheDefaults) {
  DimValues values;
  values.scale = 0.0;
  values.arrow = -1.0;
  values.offset = 2e6;
  values.text = std::numeric_limits<double>::infinity();
  RecordImage image = dim_style_image(DwgVersion::r2000, values);
  ParsedRecords parsed;
  testsupport::parse_record(image, parsed);
  ASSERT_EQ(parsed.index, 0);
  const cad::TextStyle defaults;
  const cad::TextStyle& style = parsed.graph.text_styles()[0];
  EXPECT_EQ(style.dim_scale, defaults.dim_scale);
  EXPECT_EQ(style.dim_arrow_size, defaults.dim_arrow_size);
  EXPECT_EQ(style.dim_extension_offset, defaults.dim_extension_offset);
  EXPECT_EQ(style.dim_text_height, defaults.dim_text_height);
}

// Parsing with a limit of 40 as the third argument leaves parsed.index at -1 and adds no text
// style.
TEST(DimStyleRecords, TruncatedDataAddsNothing) {
  RecordImage image = dim_style_image(DwgVersion::r2004, {});
  ParsedRecords parsed;
  testsupport::parse_record(image, parsed, 40);
  EXPECT_EQ(parsed.index, -1);
  EXPECT_TRUE(parsed.graph.text_styles().empty());
}

}  // namespace
