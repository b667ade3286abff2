// Drawings that would write far more than their bytes allow: the output stops
// after the last whole line within its budget, inserts stop once their work
// is spent, and everything not written is counted as skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export/block_members.h"
#include "export/drawing_export.h"
#include "export/ordered_writing.h"
#include "export/write_counts.h"
#include "tests/export/writer_drawing.h"
#include "tests/support/hashing_buffer.h"

namespace output_budget_test {
namespace {

using namespace writer_test;

constexpr std::int64_t kGridCells = 1000 * 1000;

using testsupport::HashingBuffer;

struct BoundedRun {
  std::string bytes;
  dwg::FeatureCounts counts;
  std::int64_t top_level = 0;  // entities
};

// The top-level entities written as the export writes them, each line handed
// on by itself, so that what is formatted after the cut is one line.
BoundedRun write_bounded(const cad::SceneGraph& graph, std::ostream& out,
                         std::uint64_t output_bytes, int threads = 1) {
  auto counts = std::make_shared<const dwg::WriteCounts>(graph, dwg::compute_block_members(graph));
  const std::vector<std::int32_t> top = dwg::top_level_entities(graph, counts->block_members());
  BoundedRun run;
  run.counts =
      dwg::write_top_level(graph, counts, top, out,
                           {.threads = threads, .range_bytes = 1, .output_bytes = output_bytes});
  run.top_level = static_cast<std::int64_t>(top.size());
  return run;
}

BoundedRun run_bounded(const cad::SceneGraph& graph, std::uint64_t output_bytes, int threads = 1) {
  std::ostringstream out;
  BoundedRun run = write_bounded(graph, out, output_bytes, threads);
  run.bytes = out.str();
  return run;
}

cad::AttributeRef attribute_of(Drawing& d, std::string tag, std::string value) {
  const std::int32_t text = d.add(make_attrib(tag, value, {0, 0, 0}, kLayer0, 0));
  return attribute_ref(std::move(tag), std::move(value), true, text);
}

// A 1000 x 1000 MINSERT of `block`.
std::int32_t add_grid(Drawing& d, std::int32_t block) {
  cad::Entity grid = make_insert(block, {0, 0, 0}, 1, kWalls, 2);
  grid.type_code = kTypeMinsert;
  grid.insert()->rows = 1000;
  grid.insert()->columns = 1000;
  grid.insert()->column_spacing = 10;
  grid.insert()->row_spacing = 10;
  return d.add(std::move(grid));
}

// A block of one line named `name`.
std::int32_t add_line_block(Drawing& d, std::string name) {
  const std::int32_t block = d.add_block(std::move(name));
  d.add_member(make_line({0, 0, 0}, {1, 1, 0}, kLayer0, 3), block);
  return block;
}

struct BudgetCase {
  const char* name;
  std::function<void(Drawing&)> build;
  std::int64_t outcomes;  // what the writing makes with no bound
  std::uint64_t output_bytes;
};

void PrintTo(const BudgetCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<BudgetCase> budget_cases() {
  return {
      {"polyline_of_100000_points_in_a_grid",
       [](Drawing& d) {
         std::vector<cad::Point3f> points;
         for (int i = 0; i < 100000; ++i) {
           points.push_back({static_cast<float>(i) * 0.25f, static_cast<float>(i % 7), 0});
         }
         cad::Entity polyline = base_entity(kLayer0, 3, kTypeLwPolyline);
         cad::PolylineGeometry geometry;
         geometry.first_point = d.graph.add_points(points.data(), points.size());
         geometry.point_count = static_cast<std::int32_t>(points.size());
         polyline.set_geometry<cad::GeometryKind::lw_polyline>(std::move(geometry));
         polyline.bounds.expand({0, 0, 0});
         const std::int32_t block = d.add_block("Contour");
         d.add_member(std::move(polyline), block);
         add_grid(d, block);
       },
       kGridCells, std::uint64_t{4} << 20},
      {"attribute_of_32768_bytes_on_a_grid",
       [](Drawing& d) {
         const cad::AttributeRef attribute = attribute_of(d, "Note", std::string(32768, 'v'));
         const std::int32_t grid = add_grid(d, add_line_block(d, "Mark"));
         d.insert_of(grid).attributes = {attribute};
       },
       kGridCells + 1, std::uint64_t{1} << 20},
      {"block_name_of_32768_bytes_on_a_grid",
       [](Drawing& d) { add_grid(d, add_line_block(d, std::string(32768, 'b'))); }, kGridCells,
       std::uint64_t{1} << 20},
      {"10000_attributes_on_10000_members",
       [](Drawing& d) {
         const std::int32_t block = d.add_block("Table");
         for (std::uint64_t i = 0; i < 10000; ++i) {
           const auto x = static_cast<float>(i % 100);
           d.add_member(make_line({x, 0, 0}, {x, 1, 0}, kLayer0, 100 + i), block);
         }
         std::vector<cad::AttributeRef> attributes;
         for (int i = 0; i < 10000; ++i) {
           attributes.push_back(attribute_of(d, "T" + std::to_string(i), "V" + std::to_string(i)));
         }
         const std::int32_t insert = d.add(make_insert(block, {0, 0, 0}, 1, kWalls, 2));
         d.insert_of(insert).attributes = std::move(attributes);
       },
       20000, std::uint64_t{4} << 20},
  };
}

class OutputBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

// The output is whole lines within the budget, the line after them does not
// fit, every outcome not written is a skip, and the work is a visit of each
// top-level entity and of each line written, and one line past the cut.
TEST_P(OutputBudgetTest, WritesTheWholeLinesThatFitAndCountsTheRest) {
  const BudgetCase& c = GetParam();
  Drawing d;
  c.build(d);
  const BoundedRun run = run_bounded(d.graph, c.output_bytes);
  ASSERT_FALSE(run.bytes.empty());
  EXPECT_LE(run.bytes.size(), c.output_bytes);
  EXPECT_EQ(run.bytes.back(), '\n');
  const std::vector<std::string> lines = split_lines(run.bytes);
  EXPECT_EQ(run.counts.written, static_cast<std::int32_t>(lines.size()));
  EXPECT_EQ(std::int64_t{run.counts.written} + run.counts.skipped, c.outcomes);
  EXPECT_EQ(run.counts.entities_visited, run.top_level + run.counts.written + 1);

  const BoundedRun twice = run_bounded(d.graph, 2 * c.output_bytes, 4);
  ASSERT_GT(twice.bytes.size(), run.bytes.size());
  EXPECT_TRUE(twice.bytes.compare(0, run.bytes.size(), run.bytes) == 0);
  const std::size_t next_end = twice.bytes.find('\n', run.bytes.size());
  EXPECT_GT(next_end + 1, c.output_bytes);
}

INSTANTIATE_TEST_SUITE_P(Drawings, OutputBudgetTest, ::testing::ValuesIn(budget_cases()),
                         [](const auto& info) { return info.param.name; });

// Blocks N0 .. N(levels - 1), each holding four inserts of the next, the
// last one line, and a top-level insert of N0: 4^(levels - 1) lines.
void build_nested(Drawing& d, int levels) {
  std::uint64_t handle = 1;
  for (int level = 0; level < levels; ++level) d.add_block("N" + std::to_string(level));
  for (std::int32_t level = 0; level + 1 < levels; ++level) {
    for (int k = 0; k < 4; ++k) {
      const cad::Point3f at{static_cast<float>(k) * 10, static_cast<float>(level), 0};
      d.add_member(make_insert(level + 1, at, 0.5f, kLayer0, handle++), level);
    }
  }
  d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, handle++), levels - 1);
  d.add(make_insert(0, {0, 0, 0}, 1, kWalls, handle));
}

std::int64_t nested_lines(int levels) {
  return std::int64_t{1} << (2 * (levels - 1));
}

TEST(OutputBudget, NestedInsertsCountEveryLineTheyDoNotWrite) {
  // Small enough to write whole: the writer writes what is counted.
  for (const int levels : {2, 5, 7}) {
    Drawing d;
    build_nested(d, levels);
    const dwg::WriteCounts counts(d.graph, dwg::compute_block_members(d.graph));
    const std::int32_t top = static_cast<std::int32_t>(d.graph.entities().size()) - 1;
    EXPECT_EQ(counts.tally(top, 0, false, dwg::kTopLevel).outcomes, nested_lines(levels));
    EXPECT_EQ(run_writer(d.graph, {top}).features_written, nested_lines(levels));
  }
  Drawing d;
  build_nested(d, 15);
  // The output bytes cut first.
  const BoundedRun small = run_bounded(d.graph, std::uint64_t{1} << 20);
  EXPECT_LE(small.bytes.size(), std::uint64_t{1} << 20);
  EXPECT_EQ(small.counts.written, static_cast<std::int32_t>(split_lines(small.bytes).size()));
  EXPECT_EQ(std::int64_t{small.counts.written} + small.counts.skipped, nested_lines(15));
  EXPECT_LE(small.counts.entities_visited, 3 * std::int64_t{small.counts.written});
  // Within the bytes allowed without a file, the inserts' work cuts: one
  // unit per line, 2^18 for this drawing of 58 entities.
  HashingBuffer counted;
  std::ostream out(&counted);
  const dwg::FeatureCounts cut = write_bounded(d.graph, out, dwg::output_budget(0)).counts;
  EXPECT_EQ(cut.written, 1 << 18);
  EXPECT_EQ(std::int64_t{cut.written} + cut.skipped, nested_lines(15));
  EXPECT_LE(counted.size, dwg::output_budget(0));
  EXPECT_EQ(counted.last, '\n');
  EXPECT_EQ(counted.lines, cut.written);
  EXPECT_LE(cut.entities_visited, 3 * std::int64_t{cut.written});
}

// Found by the writer target (a timeout): a grid at scale 0 of an empty text
// and a bulged outline, which collapses to a point, makes only skips; they
// stop once the inserts' work is spent, every visit inside the grid spending
// at least one unit.
TEST(OutputBudget, SkipsInsideInsertsStopWhenTheirWorkIsSpent) {
  Drawing d;
  const std::int32_t block = d.add_block("Collapsed");
  d.add_member(make_text(cad::GeometryKind::text, "", {0, 0, 0}, kLayer0, 3, kTypeText), block);
  const std::vector<cad::Point3f> vertices{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {16, 1392, 0}};
  cad::Entity outline = base_entity(kLayer0, 4, kTypeLwPolyline);
  cad::PolylineGeometry geometry;
  geometry.first_point = d.graph.add_points(vertices.data(), vertices.size());
  geometry.point_count = 4;
  geometry.closed = true;
  geometry.bulges = {1728.0f};
  outline.set_geometry<cad::GeometryKind::lw_polyline>(std::move(geometry));
  outline.bounds.expand({0, 0, 0});
  d.add_member(std::move(outline), block);
  const std::int32_t grid = add_grid(d, block);
  d.insert_of(grid).scale_x = 0;
  d.insert_of(grid).scale_y = 0;
  const BoundedRun run = run_bounded(d.graph, dwg::output_budget(0));
  EXPECT_EQ(run.bytes, "");
  EXPECT_EQ(run.counts.written, 0);
  EXPECT_EQ(run.counts.skipped, 2 * kGridCells);
  EXPECT_LE(run.counts.entities_visited, (1 << 18) + 2);
}

// In a fresh process with the switch on: writes `graph` within `bytes`, then
// exits.
[[noreturn]] void write_with_debug_and_exit(const cad::SceneGraph& graph, std::uint64_t bytes) {
  setenv("VQ_DWG_DEBUG", "1", 1);
  HashingBuffer counted;
  std::ostream out(&counted);
  write_bounded(graph, out, bytes);
  std::_Exit(0);
}

TEST(OutputBudget, EachCutIsNamedInADebugLine) {
  const std::string saved_style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Drawing nested;
  build_nested(nested, 11);
  const std::int64_t lines = nested_lines(11);
  EXPECT_EXIT(write_with_debug_and_exit(nested.graph, dwg::output_budget(0)),
              testing::ExitedWithCode(0),
              "^\\[DWG\\] export: inserts bounded to 262144 units of work, " +
                  std::to_string(lines - 262144) + " more skipped\n$");
  Drawing grid;
  add_grid(grid, add_line_block(grid, "Mark"));
  EXPECT_EXIT(write_with_debug_and_exit(grid.graph, 5000), testing::ExitedWithCode(0),
              "^\\[DWG\\] export: output bounded to [0-9]+ bytes, [0-9]+ features written, "
              "[0-9]+ skipped\n$");
  GTEST_FLAG_SET(death_test_style, saved_style);
}

}  // namespace
}  // namespace output_budget_test
