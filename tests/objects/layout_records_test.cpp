/*
 * Tests dwg::parse_layout on LAYOUT records built by layout_image. Each record holds the plot
 * settings, then the layout data, then one handle. parse hands only the image's main-stream reader
 * and version features to the parser and returns its result: 0 for the first layout added, -1 on
 * failure. The tests check every version, case-insensitive model-name detection, the default name,
 * when the paper and printable bounds are empty, and that truncated data adds no layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "dwg/bits/object_type_codes.h"
#include "tests/support/record_image.h"

namespace {

using dwg::DwgVersion;
using testsupport::RecordImage;

// The defaults are a 210 x 297 sheet with 5 on every margin, which gives the expected printable x
// range of 5 to 205 (210 - 5).
struct LayoutFields {
  std::string name = "Layout1";
  double paper_width = 210.0;
  double paper_height = 297.0;
  double margin = 5.0;
};

// The write order must match the reader field for field. Before R2004 there is an extra plot view
// name, and from R2004 on three more shorts are written.
void write_plot_settings(RecordImage& image, DwgVersion version, const LayoutFields& fields) {
  testsupport::BitWriter& main = image.main();
  image.write_text("Setup");
  image.write_text("printer.pc3");
  main.write_bs(0);
  // All four margins get the same value, so any margin the reader takes as the left edge gives
  // printable min.x == margin.
  for (int i = 0; i < 4; ++i) main.write_bd(fields.margin);
  main.write_bd(fields.paper_width);
  main.write_bd(fields.paper_height);
  image.write_text("ISO_A4");
  main.write_2bd(1.0, 2.0);  // plot origin
  main.write_bs(1);          // millimetres
  main.write_bs(2);          // rotation
  main.write_bs(0);
  main.write_2bd(0.0, 0.0);                               // window minimum
  main.write_2bd(10.0, 5.0);                              // window maximum
  // Because R2004 and later omit this string, a reader that expected it would misread every field
  // after it.
  if (version < DwgVersion::r2004) image.write_text("");  // plot view name
  // With the zero scale factor below, plot_scale comes from these two values: 2.0 / 1.0 = 2.0, as
  // the first test expects.
  main.write_bd(1.0);                                     // real-world units
  main.write_bd(2.0);                                     // drawing units
  image.write_text("acad.ctb");
  main.write_bs(0);
  main.write_bd(0.0);  // no scale factor: drawing / real-world units
  main.write_2bd(0.0, 0.0);
  if (version >= DwgVersion::r2004) {
    for (int i = 0; i < 3; ++i) main.write_bs(0);
  }
}

void write_layout_data(RecordImage& image, DwgVersion version, const LayoutFields& fields) {
  testsupport::BitWriter& main = image.main();
  image.write_text(fields.name);
  main.write_bl(1);                                                 // tab order
  // The value 3 sets both flags, so the test expects psltscale and limcheck both true.
  main.write_bs(3);                                                 // psltscale and limcheck
  main.write_3bd(0.0, 0.0, 0.0);                                    // UCS origin
  // The test reads the limits' min.y as -2.0, the second of these four raw doubles.
  for (const double v : {-1.0, -2.0, 11.0, 8.0}) main.write_rd(v);  // limits
  main.write_3bd(4.0, 5.0, 6.0);                                    // insertion base
  main.write_3bd(1.0, 0.0, 0.0);
  main.write_3bd(0.0, 1.0, 0.0);
  main.write_bd(0.0);
  main.write_bs(0);
  // The extents run from (1, 1, 0) to (9, 7, 0); the test checks max.y == 7.
  main.write_3bd(1.0, 1.0, 0.0);  // extents
  main.write_3bd(9.0, 7.0, 0.0);
  // One extra long is written only from R2004 on.
  if (version >= DwgVersion::r2004) main.write_bl(0);
}

RecordImage layout_image(DwgVersion version, const LayoutFields& fields) {
  RecordImage image(version, dwg::kTypeLayout, 0x59);
  write_plot_settings(image, version, fields);
  write_layout_data(image, version, fields);
  image.handles().write_handle(4, 0x1A);
  return image;
}

// A cut_bits of 0 leaves the image whole.
std::int32_t parse(RecordImage& image, cad::SceneGraph& graph, std::uint64_t cut_bits = 0) {
  const dwg::ObjectView object = image.view(cut_bits);
  return dwg::parse_layout(object.main_reader(), graph, image.features());
}

// Every version gets the default fields ({}), so the same expectations hold across R14 to R2018.
TEST(LayoutRecords, PlotSettingsAndLayoutDataInEveryVersion) {
  for (const DwgVersion version :
       {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2004, DwgVersion::r2018}) {
    SCOPED_TRACE(static_cast<int>(version));
    RecordImage image = layout_image(version, {});
    cad::SceneGraph graph;
    ASSERT_EQ(parse(image, graph), 0);
    const cad::Layout& layout = graph.layouts()[0];
    EXPECT_EQ(layout.name, "Layout1");
    EXPECT_FALSE(layout.is_model_layout);
    EXPECT_EQ(layout.paper_units, 1);
    EXPECT_EQ(layout.plot_rotation, 2);
    EXPECT_FLOAT_EQ(layout.plot_origin.y, 2.0f);
    EXPECT_FLOAT_EQ(layout.plot_scale, 2.0f);
    EXPECT_TRUE(layout.psltscale);
    EXPECT_TRUE(layout.limcheck);
    EXPECT_FLOAT_EQ(layout.insertion_base.z, 6.0f);
    EXPECT_FLOAT_EQ(layout.paper_bounds.max.y, 297.0f);
    EXPECT_FLOAT_EQ(layout.printable_bounds.min.x, 5.0f);
    EXPECT_FLOAT_EQ(layout.printable_bounds.max.x, 205.0f);
    EXPECT_FLOAT_EQ(layout.window_bounds.max.x, 10.0f);
    EXPECT_FLOAT_EQ(layout.limits_bounds.min.y, -2.0f);
    EXPECT_FLOAT_EQ(layout.extents_bounds.max.y, 7.0f);
  }
}

// "model" in lower case still counts as the model layout, but "MODELS" does not. An empty name
// reads back as "Layout". A paper width of 1 empties both bounds. Margins of 200 on a 210-wide
// sheet keep the paper bounds but leave no printable area.
TEST(LayoutRecords, NamesAndPaperEdgeCases) {
  const struct {
    const char* label;
    LayoutFields fields;
    const char* name;
    bool model;
    bool paper;
    bool printable;
  } cases[] = {
      {"model in lower case", {"model", 210.0, 297.0, 5.0}, "model", true, true, true},
      {"six characters starting with MODEL",
       {"MODELS", 210.0, 297.0, 5.0},
       "MODELS",
       false,
       true,
       true},
      {"empty name", {"", 210.0, 297.0, 5.0}, "Layout", false, true, true},
      {"paper width 1", {"A", 1.0, 297.0, 0.0}, "A", false, false, false},
      {"margins wider than the paper", {"A", 210.0, 297.0, 200.0}, "A", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RecordImage image = layout_image(DwgVersion::r2000, c.fields);
    cad::SceneGraph graph;
    ASSERT_EQ(parse(image, graph), 0);
    const cad::Layout& layout = graph.layouts()[0];
    EXPECT_EQ(layout.name, c.name);
    EXPECT_EQ(layout.is_model_layout, c.model);
    // The bounds are checked only for emptiness, not for their values.
    EXPECT_EQ(!layout.paper_bounds.empty(), c.paper);
    EXPECT_EQ(!layout.printable_bounds.empty(), c.printable);
  }
}

// Cutting 20 bits must make the parser return -1 and leave layouts empty.
TEST(LayoutRecords, TruncatedDataAddsNothing) {
  RecordImage image = layout_image(DwgVersion::r2004, {});
  cad::SceneGraph graph;
  EXPECT_EQ(parse(image, graph, 20), -1);
  EXPECT_TRUE(graph.layouts().empty());
}

}  // namespace
