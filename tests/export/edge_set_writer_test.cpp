// Edge sets: the edges of a mesh kept as pairs of pool points in one entity,
// each pair written as the line of its own that a separate line entity makes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "export/block_members.h"
#include "export/write_counts.h"
#include "tests/export/writer_drawing.h"

namespace edge_set_test {

using writer_test::base_entity;
using writer_test::Drawing;
using writer_test::kWalls;
using writer_test::run_writer;

constexpr std::uint16_t kTypePolylinePface = 29;
constexpr std::uint64_t kMesh = 0x300;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using Edges = std::vector<std::array<cad::Point3f, 2>>;

// The template every edge shares: that of the mesh header.
cad::Entity mesh_template() {
  cad::Entity e = base_entity(kWalls, kMesh, kTypePolylinePface);
  e.owner_handle = 31;
  e.block_header_handle = 31;
  e.color_index = 3;
  return e;
}

// One edge set over `points`, stored from pool point `first` on.
cad::Entity edge_set(Drawing& d, const std::vector<cad::Point3f>& points,
                     std::int32_t first_offset = 0) {
  cad::Entity e = mesh_template();
  cad::PolylineGeometry set;
  set.first_point = d.graph.add_points(points.data(), points.size()) + first_offset;
  set.point_count = static_cast<std::int32_t>(points.size());
  set.edges = true;
  for (const cad::Point3f& p : points) e.bounds.expand(p);
  e.set_geometry<cad::GeometryKind::polyline>(std::move(set));
  return e;
}

// An edge set that also counts `faces` skipped faces.
cad::Entity with_skipped_faces(cad::Entity set, std::uint32_t faces) {
  set.polyline()->skipped_faces = faces;
  return set;
}

std::vector<cad::Point3f> pairs_of(const Edges& edges) {
  std::vector<cad::Point3f> points;
  for (const auto& [start, end] : edges) {
    points.push_back(start);
    points.push_back(end);
  }
  return points;
}

const Edges kEdges = {{{{0, 0, 0}, {1, 0, 0}}}, {{{1, 0, 0}, {1, 1, 0}}}, {{{1, 1, 0}, {0, 0, 0}}}};

// At the top level and as a member of an inserted block, an edge set writes
// exactly what one line entity per edge writes.
TEST(EdgeSetWriter, WritesEachEdgeAsALineEntityWould) {
  for (const bool inserted : {false, true}) {
    SCOPED_TRACE(inserted ? "inserted" : "top level");
    Drawing lines;
    Drawing set;
    std::vector<std::int32_t> line_top;
    std::vector<std::int32_t> set_top;
    const std::int32_t line_block = lines.add_block("MESH", {1, 2, 0});
    const std::int32_t set_block = set.add_block("MESH", {1, 2, 0});
    for (const auto& [start, end] : kEdges) {
      cad::Entity line = mesh_template();
      line.set_geometry<cad::GeometryKind::line>({start, end});
      line.bounds.expand(start);
      line.bounds.expand(end);
      if (inserted) {
        lines.add_member(std::move(line), line_block);
      } else {
        line_top.push_back(lines.add(std::move(line)));
      }
    }
    cad::Entity edges = edge_set(set, pairs_of(kEdges));
    if (inserted) {
      set.add_member(std::move(edges), set_block);
      line_top.push_back(lines.add(writer_test::make_insert(line_block, {5, 5, 0}, 2, kWalls, 9)));
      set_top.push_back(set.add(writer_test::make_insert(set_block, {5, 5, 0}, 2, kWalls, 9)));
    } else {
      set_top.push_back(set.add(std::move(edges)));
    }
    const writer_test::WriteRun expected = run_writer(lines.graph, line_top);
    const writer_test::WriteRun written = run_writer(set.graph, set_top);
    EXPECT_EQ(written.output, expected.output);
    EXPECT_EQ(written.features_written, 3);
    EXPECT_EQ(written.skipped, 0);
  }
}

// Each edge is one outcome, written or skipped, as feature_outcomes counts
// them, and each skipped face one skip; so is each ring of a hatch, and any
// other entity once.
TEST(EdgeSetWriter, FeatureOutcomesCountWhatTheWriterMakes) {
  struct Case {
    const char* name;
    std::function<cad::Entity(Drawing&)> build;
    std::int32_t written;
    std::int32_t skipped;
  };
  const Case cases[] = {
      {"three edges", [](Drawing& d) { return edge_set(d, pairs_of(kEdges)); }, 3, 0},
      {"an edge that cannot be written",
       [](Drawing& d) {
         Edges edges = kEdges;
         edges[1][0].x = kNaN;
         return edge_set(d, pairs_of(edges));
       },
       2, 1},
      {"a lone last point",
       [](Drawing& d) {
         return edge_set(d, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
       },
       1, 1},
      {"no point", [](Drawing& d) { return edge_set(d, {}); }, 0, 1},
      {"edges and two skipped faces",
       [](Drawing& d) { return with_skipped_faces(edge_set(d, pairs_of(kEdges)), 2); }, 3, 2},
      {"a skipped face only", [](Drawing& d) { return with_skipped_faces(edge_set(d, {}), 1); }, 0,
       1},
      {"points beyond the pool", [](Drawing& d) { return edge_set(d, pairs_of(kEdges), 1); }, 0, 1},
      {"a hatch of two rings",
       [](Drawing&) {
         cad::Entity e = base_entity(kWalls, 0x310, writer_test::kTypeHatch);
         cad::HatchGeometry hatch;
         hatch.loops.push_back(writer_test::polyline_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
         hatch.loops.push_back(writer_test::polyline_loop({{5, 5, 0}, {5, 5, 0}}));
         e.set_geometry<cad::GeometryKind::hatch>(std::move(hatch));
         return e;
       },
       1, 1},
      {"a line",
       [](Drawing&) {
         return writer_test::make_line({0, 0, 0}, {1, 1, 0}, kWalls, 1);
       },
       1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d;
    const std::int32_t index = d.add(c.build(d));
    const writer_test::WriteRun run = run_writer(d.graph, {index});
    EXPECT_EQ(run.features_written, c.written);
    EXPECT_EQ(run.skipped, c.skipped);
    EXPECT_EQ(dwg::feature_outcomes(d.graph.entities()[static_cast<std::size_t>(index)],
                                    d.graph.points()),
              c.written + c.skipped);
  }
}

// The skipped faces of a mesh in a block are skipped at every placement of
// its insert, as the counts of the export have it.
TEST(EdgeSetWriter, SkippedFacesCountAtEachPlacement) {
  Drawing d;
  const std::int32_t block = d.add_block("MESH");
  d.add_member(with_skipped_faces(edge_set(d, pairs_of(kEdges)), 2), block);
  const std::int32_t insert = d.add(writer_test::make_insert(block, {5, 5, 0}, 1, kWalls, 9));
  d.insert_of(insert).rows = 2;
  d.insert_of(insert).columns = 3;
  const writer_test::WriteRun run = run_writer(d.graph, {insert});
  EXPECT_EQ(run.features_written, 6 * 3);
  EXPECT_EQ(run.skipped, 6 * 2);
  const dwg::WriteCounts counts(d.graph, dwg::compute_block_members(d.graph));
  EXPECT_EQ(counts.tally(insert, 0, false, dwg::kTopLevel).outcomes, 6 * 5);
}

}  // namespace edge_set_test
