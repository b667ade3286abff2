// External references, fonts, plot styles, default text styles, DEFPOINTS
// points and viewport targets.
#include <gtest/gtest.h>

#include "tests/post/post_fixture.h"

namespace post_test {
namespace {

// Xref blocks are reported by name. Text styles with load_fonts are listed by font file, or by
// style name when font_file is empty, which is why Roman appears as a name. The second drawing
// uses three 150-character names: the count stays 3, the second name is still in the message and
// the third is left out, showing where the 200-character limit cuts the list.
TEST(PostReferences, ExternalReferencesAndFontsAreListedUpTo200Characters) {
  PostDrawing d;
  for (const char* name : {"A", "B", "C"}) {
    cad::Block block;
    block.name = name;
    block.is_xref = true;
    d.graph.add_block(std::move(block));
  }
  cad::TextStyle by_file;
  by_file.name = "Standard";
  by_file.font_file = "txt.shx";
  by_file.load_fonts = true;
  // The copy keeps load_fonts true; clearing font_file leaves only the name to list.
  cad::TextStyle by_name = by_file;
  by_name.name = "Roman";
  by_name.font_file.clear();
  d.graph.add_text_style(std::move(by_file));
  d.graph.add_text_style(std::move(by_name));
  d.run();

  const cad::Diagnostic* xrefs = d.diagnostic("dwg_xref_detected");
  ASSERT_NE(xrefs, nullptr);
  EXPECT_EQ(xrefs->count, 3);
  EXPECT_EQ(xrefs->area, "Blocks");
  EXPECT_EQ(xrefs->category, "External dependency");
  // rfind with position 0 can only match at the start, so this checks the message prefix.
  EXPECT_EQ(xrefs->message.rfind("Drawing contains 3 external reference(s): A, B, C. ", 0), 0u);
  const cad::Diagnostic* fonts = d.diagnostic("dwg_shx_fonts");
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->count, 2);
  EXPECT_NE(fonts->message.find("2 SHX vector font(s): txt.shx, Roman. "), std::string::npos);

  PostDrawing many;
  for (int i = 0; i < 3; ++i) {
    cad::Block block;
    // Names made of a, b and c, each repeated 150 times.
    block.name = std::string(150, static_cast<char>('a' + i));
    block.is_xref = true;
    many.graph.add_block(std::move(block));
  }
  many.run();
  const cad::Diagnostic* long_list = many.diagnostic("dwg_xref_detected");
  ASSERT_NE(long_list, nullptr);
  EXPECT_EQ(long_list->count, 3);
  EXPECT_NE(long_list->message.find(std::string(150, 'b')), std::string::npos);
  EXPECT_EQ(long_list->message.find("ccc"), std::string::npos);
}

// A .ctb file name is expected to be described as color-dependent.
TEST(PostReferences, APlotStyleTableIsReportedWithItsKind) {
  PostDrawing d;
  d.graph.drawing_info().plot_style_table = "monochrome.ctb";
  d.run();
  const cad::Diagnostic* plot = d.diagnostic("dwg_plot_style_table");
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->count, 1);
  EXPECT_NE(plot->message.find("'monochrome.ctb' (color-dependent (CTB))"), std::string::npos);
}

// Style 0 is a dimension style, so the unstyled text takes index 1, the first text style that is
// not one. The mtext's index 3 is expected to stay as set, even though only indices 0 and 1 exist.
TEST(PostStyles, TextsWithoutAStyleTakeTheFirstTextStyle) {
  PostDrawing d;
  cad::TextStyle dimension;
  dimension.is_dimension_style = true;
  d.graph.add_text_style(std::move(dimension));
  d.graph.add_text_style(cad::TextStyle{});
  const std::int32_t unstyled =
      d.add(writer_test::make_text(cad::GeometryKind::text, "a", {}, kLayer0, 0x100, 1));
  cad::Entity styled =
      writer_test::make_text(cad::GeometryKind::mtext, "b", {}, kLayer0, 0x101, 44);
  styled.text()->text_style_index = 3;
  const std::int32_t kept = d.add(std::move(styled));
  d.run();
  EXPECT_EQ(d.entity(unstyled).text()->text_style_index, 1);
  EXPECT_EQ(d.entity(kept).text()->text_style_index, 3);
}

// A POINT on layer "Defpoints" whose header is that of block `name`.
struct DefpointsDrawing : PostDrawing {
  // Index of the block named by the constructor's argument, and of the POINT on the Defpoints
  // layer.
  std::int32_t dim_block = -1;
  std::int32_t point = -1;

  explicit DefpointsDrawing(const std::string& name) {
    const std::int32_t layer = graph.add_layer(writer_test::make_layer("Defpoints", 0));
    dim_block = add_defined_block(name, 0x40, 0x41);
    cad::Entity p = writer_test::make_point({1, 1, 0}, layer, 0x100);
    // Only block_header_handle ties the point to 0x40. Because it is added with plain add, it has
    // no entity_handles or entity_owners entry.
    p.block_header_handle = 0x40;
    point = add(std::move(p));
  }
};

// A point whose header belongs to a *D block is expected to become that block's member. Under
// WINDOW, which is not a *D name, the point stays out of any block.
TEST(PostStyles, DefpointsPointsStayInTheirDimensionBlockOnce) {
  DefpointsDrawing d("*D12");
  // The point is already in member_indices before the run, so expecting a single entry shows the
  // pass does not append it again.
  d.graph.blocks()[static_cast<std::size_t>(d.dim_block)].member_indices.push_back(d.point);
  d.run();
  EXPECT_TRUE(d.entity(d.point).in_block);
  EXPECT_EQ(d.entity(d.point).owner_block, d.dim_block);
  EXPECT_EQ(d.block(d.dim_block).member_indices, std::vector<std::int32_t>{d.point});

  DefpointsDrawing ordinary("WINDOW");
  ordinary.run();
  EXPECT_FALSE(ordinary.entity(ordinary.point).in_block);
}

TEST(PostStyles, ADefpointsBlockIndexOutsideTheBlocksChangesNothing) {
  DefpointsDrawing d("*D12");
  // 0x40 is pointed at index 9 while only one block exists. The point is expected to stay out of
  // any block, with owner_block -1.
  d.context.blocks.block_index_by_handle[0x40] = 9;
  d.run();
  EXPECT_FALSE(d.entity(d.point).in_block);
  EXPECT_EQ(d.entity(d.point).owner_block, -1);
}

// One viewport-target case: the target's starting y, the model-space points' ys and the y the
// target should end on.
struct TargetCase {
  const char* name;
  std::vector<float> ys;  // one model-space point per value
  float target_y;
  float expected_y;
};

class PostViewportTargets : public ::testing::TestWithParam<TargetCase> {};

// The in-block point at y 0 gets no viewport, while model point 0 gets viewport 0. The cases
// decide whether the target moves.
TEST_P(PostViewportTargets, MoveToTheGeometryOnlyWhenFarAndWellFounded) {
  const TargetCase& c = GetParam();
  PostDrawing d;
  cad::Viewport active;
  active.view_target.y = c.target_y;
  active.view_ratio = 1.0f;
  d.graph.add_viewport(std::move(active));
  for (std::size_t i = 0; i < c.ys.size(); ++i) {
    d.add(writer_test::make_point({0, c.ys[i], 0}, kLayer0, 0x100 + i));
  }
  cad::Entity member = writer_test::make_point({0, 0, 0}, kLayer0, 0x200);
  member.in_block = true;
  const std::int32_t in_block = d.add(std::move(member));
  d.run();

  const cad::Viewport& viewport = d.graph.viewports().front();
  EXPECT_FLOAT_EQ(viewport.view_target.y, c.expected_y);
  // When the target moves, view_center follows it; otherwise view_center stays at 0.
  EXPECT_FLOAT_EQ(viewport.view_center.y, c.expected_y == c.target_y ? 0.0f : c.expected_y);
  EXPECT_EQ(d.entity(0).viewport_index, 0);
  EXPECT_EQ(d.entity(in_block).viewport_index, -1);
}

// far: three points centred on 5000000, that far from target 0, so the target moves there.
// two_entities: the same distance but only two points, so it stays. exactly_1e6: three points
// exactly 1000000 away, which is not enough to move it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostViewportTargets,
    ::testing::Values(TargetCase{"far", {4999000.0f, 5000000.0f, 5001000.0f}, 0.0f, 5000000.0f},
                      TargetCase{"two_entities", {5000000.0f, 5000000.0f}, 0.0f, 0.0f},
                      TargetCase{"exactly_1e6", {1000000.0f, 1000000.0f, 1000000.0f}, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace post_test
