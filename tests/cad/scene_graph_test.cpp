/*
 * Tests the scene graph that collects a drawing's layers, blocks, linetypes, text styles,
 * entities, points and diagnostics. Each add appends the item and returns its new index. Name
 * lookups go through maps filled at add time, so a later entry with the same name wins and a
 * replaced layer keeps its old key. An optional budget set by limit_model charges each entity,
 * each pooled point and each vector growth, refuses what does not fit and counts refusals. The
 * same storage is reached through the post-processing sink and the data provider interfaces.
 */
#include "cad/scene_graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using cad::Block;
using cad::Layer;
using cad::Point3f;
using cad::SceneGraph;

// Builds a layer with only name and colour set; all other fields keep their defaults.
Layer named_layer(const std::string& name, std::int32_t color) {
  Layer layer;
  layer.name = name;
  layer.color = color;
  return layer;
}

TEST(SceneGraph, LaterLayerOfTheSameNameWinsTheLookup) {
  SceneGraph graph;
  EXPECT_EQ(graph.add_layer(named_layer("Walls", 1)), 0);
  // Duplicates are kept, each under its own index.
  EXPECT_EQ(graph.add_layer(named_layer("Walls", 2)), 1);
  EXPECT_EQ(graph.layers().size(), 2u);
  // The name map now points at the later layer.
  EXPECT_EQ(graph.find_layer("Walls"), 1);
  EXPECT_EQ(graph.find_or_add_layer("Walls"), 1);
  EXPECT_EQ(graph.layers().size(), 2u);
  // Lookups compare names exactly, case included.
  EXPECT_EQ(graph.find_layer("walls"), -1);  // case-sensitive
}

TEST(SceneGraph, FindOrAddLayerAddsOneDefaultLayer) {
  SceneGraph graph;
  graph.add_layer(named_layer("0", 7));
  const std::int32_t index = graph.find_or_add_layer("Doors");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(graph.find_or_add_layer("Doors"), index);
  ASSERT_EQ(graph.layers().size(), 2u);
  const Layer& added = graph.layers()[1];
  EXPECT_EQ(added.name, "Doors");
  // An added layer gets colour -1, linetype 0 and style -1, and is plotted, not frozen and not
  // locked.
  EXPECT_EQ(added.color, -1);
  EXPECT_EQ(added.linetype_index, 0);
  EXPECT_EQ(added.style_index, -1);
  EXPECT_TRUE(added.plotted);
  EXPECT_FALSE(added.frozen || added.locked || added.frozen_in_new_viewports);
}

TEST(SceneGraph, SetLayerChecksTheIndexAndLeavesTheNameMap) {
  SceneGraph graph;
  graph.add_layer(named_layer("A", 1));
  // Both a negative index and one past the end are refused without changing anything.
  for (std::int32_t bad : {-1, 1}) {
    EXPECT_FALSE(graph.set_layer(bad, named_layer("X", 3)));
  }
  EXPECT_EQ(graph.layers()[0].color, 1);

  EXPECT_TRUE(graph.set_layer(0, named_layer("B", 5)));
  EXPECT_EQ(graph.layers()[0].name, "B");
  EXPECT_EQ(graph.layers()[0].color, 5);
  // The layer is replaced in place, but the name map keeps the old key, so the new name is not
  // found and the old one still leads to index 0.
  EXPECT_EQ(graph.find_layer("B"), -1);
  EXPECT_EQ(graph.find_layer("A"), 0);
}

TEST(SceneGraph, FindsReturnMinusOneWhenAbsent) {
  SceneGraph graph;
  EXPECT_EQ(graph.find_layer("0"), -1);
  EXPECT_EQ(graph.find_block("Door"), -1);
  EXPECT_EQ(graph.find_linetype("DASHED"), -1);
  EXPECT_EQ(graph.find_text_style("Standard"), -1);
  EXPECT_TRUE(graph.layers().empty());  // finds never add

  cad::Linetype dashed;
  dashed.name = "DASHED";
  cad::TextStyle standard;
  standard.name = "Standard";
  EXPECT_EQ(graph.add_linetype(std::move(dashed)), 0);
  EXPECT_EQ(graph.add_text_style(std::move(standard)), 0);
  EXPECT_EQ(graph.find_linetype("DASHED"), 0);
  EXPECT_EQ(graph.find_text_style("Standard"), 0);
  EXPECT_EQ(graph.find_text_style("STANDARD"), -1);
}

TEST(SceneGraph, AddBlockDerivesTheNameFlags) {
  struct Case {
    const char* name;
    bool model, paper, anonymous;
  };
  const Case cases[] = {
      {"*model_space", true, false, true},   {"*Paper_Space", false, true, true},
      {"*PAPER_SPACE1", false, false, true}, {"*Paper_Space0", false, false, true},
      {"Door", false, false, false},         {"", false, false, false},
  };
  SceneGraph graph;
  for (const Case& c : cases) {
    Block block;
    block.name = c.name;
    // Each flag is seeded with the opposite value to show that add_block overwrites it, while
    // is_xref is kept as given.
    block.is_model_space = !c.model;  // the caller's values are replaced
    block.is_paper_space = !c.paper;
    block.is_anonymous = !c.anonymous;
    block.is_xref = true;
    const std::int32_t index = graph.add_block(std::move(block));
    const Block& added = graph.blocks()[static_cast<std::size_t>(index)];
    EXPECT_EQ(added.is_model_space, c.model) << c.name;
    EXPECT_EQ(added.is_paper_space, c.paper) << c.name;
    EXPECT_EQ(added.is_anonymous, c.anonymous) << c.name;
    EXPECT_TRUE(added.is_xref) << c.name;
    EXPECT_EQ(graph.find_block(c.name), index) << c.name;
  }
  // The map holds each name as passed, so another spelling misses.
  EXPECT_EQ(graph.find_block("*MODEL_SPACE"), -1);  // keyed by the name as passed
}

TEST(SceneGraph, AddPointsReturnsTheFirstNewIndex) {
  SceneGraph graph;
  const Point3f first[] = {{1, 2, 3}, {4, 5, 6}};
  const Point3f second[] = {{7, 8, 9}};
  EXPECT_EQ(graph.add_points(first, 2), 0);
  EXPECT_EQ(graph.add_points(second, 1), 2);
  // Zero points from a null pointer append nothing and return the current size, 3.
  EXPECT_EQ(graph.add_points(nullptr, 0), 3);
  // The cast selects the const points() accessor.
  const std::vector<Point3f>& pool = static_cast<const SceneGraph&>(graph).points();
  ASSERT_EQ(pool.size(), 3u);
  EXPECT_EQ(pool[2], Point3f(7, 8, 9));
}

// Batches that grow the pool past a huge page, with and without a reserve:
// every point stays at the index its add returned.
TEST(SceneGraph, PointPoolKeepsEveryPointAcrossGrowth) {
  constexpr int kBatch = 1000;
  constexpr int kBatches = 300;  // 3.6 MB of points
  // Runs once with no reserve and once reserving 150000 points, half the total, so growth happens
  // both from empty and past a reserve.
  for (const std::uint64_t reserved : {std::uint64_t{0}, std::uint64_t{kBatch} * 150}) {
    SceneGraph graph;
    graph.reserve(0, reserved);
    std::vector<Point3f> batch(kBatch);
    for (int b = 0; b < kBatches; ++b) {
      for (int i = 0; i < kBatch; ++i) batch[i] = Point3f(float(b), float(i), 1.0f);
      // Each batch must start at b * 1000, the number of points already in the pool.
      ASSERT_EQ(graph.add_points(batch.data(), batch.size()), b * kBatch);
    }
    const std::vector<Point3f>& pool = static_cast<const SceneGraph&>(graph).points();
    ASSERT_EQ(pool.size(), std::size_t{kBatch} * kBatches);
    // Samples the last point of every 37th batch to check that earlier batches kept their contents
    // through reallocation.
    for (int b = 0; b < kBatches; b += 37) {
      EXPECT_EQ(pool[b * kBatch + 999], Point3f(float(b), 999.0f, 1.0f)) << b;
    }
  }
}

// The model takes what its budget allows: each entity costs its record and
// the heap its payload holds, each pool point itself, and a vector that must
// grow needs room for its old copy too. What does not fit is not added but
// counted, one per entity; an entity over points the pool refused is not
// added, and counted once.
TEST(ModelBudget, RefusesWhatItCannotTakeAndCountsEachEntityOnce) {
  cad::Entity line;
  line.set_geometry<cad::GeometryKind::line>({});
  cad::Entity text;
  cad::TextGeometry long_text;
  long_text.text.assign(1000, 'x');
  text.set_geometry<cad::GeometryKind::text>(long_text);
  EXPECT_EQ(cad::entity_cost(text),
            cad::entity_cost(line) + sizeof(cad::TextGeometry) + text.text()->text.capacity() + 1);

  SceneGraph graph;
  // Room for four entities is reserved, so no add in this test grows the vector and only records
  // and points are charged.
  graph.reserve(4, 0);
  // The budget is two line records and ten points.
  graph.limit_model(2 * cad::entity_cost(line) + 10 * sizeof(Point3f));
  // The text alone costs more than the whole budget.
  EXPECT_EQ(graph.add_entity(cad::Entity(text)), -1);  // larger than the whole budget
  EXPECT_EQ(graph.add_entity(cad::Entity(line)), 0);
  // Reserving ten points charges the budget for them, even though the pool stays empty.
  EXPECT_TRUE(graph.reserve_points(10));
  EXPECT_EQ(graph.add_entity(cad::Entity(line)), 1);
  // The budget is spent: the point is refused, and so is the polyline over it.
  const Point3f point;
  // Nothing is left for even one point.
  EXPECT_EQ(graph.add_points(&point, 1), -1);
  cad::Entity over_refused = line;
  cad::PolylineGeometry polyline;
  // A first_point of -1 marks a polyline whose points the pool refused.
  polyline.first_point = -1;
  polyline.point_count = 1;
  over_refused.set_geometry<cad::GeometryKind::lw_polyline>(polyline);
  EXPECT_EQ(graph.add_entity(std::move(over_refused)), -1);
  EXPECT_FALSE(graph.reserve_points(1));
  EXPECT_EQ(graph.entities().size(), 2u);
  EXPECT_EQ(graph.entities_refused(), 3u);
  // The budget is spent exactly: two line records and the ten reserved points, although no point
  // was stored.
  EXPECT_EQ(graph.model_bytes(), 2 * cad::entity_cost(line) + 10 * sizeof(Point3f));
  EXPECT_TRUE(static_cast<const SceneGraph&>(graph).points().empty());
}

// Growing a full vector needs room for both copies.
TEST(ModelBudget, AFullVectorGrowsOnlyWithRoomForItsOldCopy) {
  cad::Entity line;
  const std::uint64_t cost = cad::entity_cost(line);
  SceneGraph graph;
  graph.reserve(2, 0);
  // The budget is three records' costs plus one more entity record.
  graph.limit_model(3 * cost + sizeof(cad::Entity));
  EXPECT_EQ(graph.add_entity(cad::Entity(line)), 0);
  // After two adds, one cost plus one record of budget remains, which is less than the third add
  // needs.
  EXPECT_EQ(graph.add_entity(cad::Entity(line)), 1);
  // The third moves two records: it needs its cost and theirs.
  EXPECT_EQ(graph.add_entity(cad::Entity(line)), -1);
  // Only the third add is counted as refused.
  EXPECT_EQ(graph.entities_refused(), 1u);
}

TEST(SceneGraph, AddsReturnIndicesInOrder) {
  SceneGraph graph;
  cad::Entity entity;
  entity.handle = 0x2A;
  // Entities, viewports and layouts each number their own indices from 0.
  EXPECT_EQ(graph.add_entity(cad::Entity{}), 0);
  EXPECT_EQ(graph.add_entity(std::move(entity)), 1);
  EXPECT_EQ(graph.entity_count(), 2u);
  EXPECT_EQ(graph.entities()[1].handle, 0x2Au);
  EXPECT_EQ(graph.add_viewport(cad::Viewport{}), 0);
  EXPECT_EQ(graph.add_layout(cad::Layout{}), 0);
  EXPECT_EQ(graph.add_layout(cad::Layout{}), 1);
  graph.add_diagnostic(cad::make_diagnostic("a", "Parse gap", "m", 1));
  graph.add_diagnostic(cad::make_diagnostic("b", "Parse gap", "m", 2));
  ASSERT_EQ(graph.diagnostics().size(), 2u);
  // Diagnostics are kept in the order they were added.
  EXPECT_EQ(graph.diagnostics()[1].code, "b");
}

TEST(SceneGraph, InterfacesReachTheSameData) {
  SceneGraph graph;
  // Both interfaces are bases of the graph, so writes through the sink show through the provider.
  cad::PostProcessSink& post = graph;
  const cad::SceneDataProvider& provider = graph;
  post.add_layer(named_layer("0", 7));
  // The sink exposes the entity vector itself, so entities can be appended without add_entity.
  post.entities().emplace_back();
  const Point3f p{1, 1, 1};
  post.add_points(&p, 1);
  post.drawing_info().version_name = "R2000/AC1015";
  EXPECT_EQ(provider.entities().size(), 1u);
  EXPECT_EQ(provider.points().size(), 1u);
  EXPECT_EQ(provider.find_layer("0"), 0);
  // Both interfaces return the same vector object, not copies.
  EXPECT_EQ(&provider.layers(), &post.layers());
  EXPECT_EQ(graph.drawing_info().version_name, "R2000/AC1015");
  // The drawing extents start empty.
  EXPECT_TRUE(graph.drawing_info().extents.empty());
}

TEST(Diagnostic, CountIsClampedToInt32) {
  struct Case {
    std::uint64_t count;
    std::int32_t stored;
  };
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const Case cases[] = {
      {0, 0},
      {7, 7},
      {2147483647u, kMax},
      {2147483648u, kMax},
      {std::numeric_limits<std::uint64_t>::max(), kMax},
  };
  for (const Case& c : cases) {
    const cad::Diagnostic d = cad::make_diagnostic("dwg_x", "Parse gap", "msg", c.count);
    EXPECT_EQ(d.count, c.stored) << c.count;
    // Fields not given to make_diagnostic default to zero and empty strings.
    EXPECT_EQ(d.object_type, 0);
    EXPECT_TRUE(d.version.empty() && d.area.empty() && d.source.empty());
  }
}

}  // namespace
