#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "cad/scene_graph.h"

namespace dwg {

// Per block, the entities drawn when it is inserted.
using BlockMembers = std::vector<std::vector<std::int32_t>>;

// The edges of an edge set, a pair of vertices each; a last lone vertex is
// one too.
inline std::int64_t edge_count(std::span<const cad::Point3f> vertices) {
  return static_cast<std::int64_t>((vertices.size() + 1) / 2);
}

// The outcomes of an edge set over `vertices`: one per edge and one skip per
// skipped face; one skip when it has neither.
inline std::int64_t edge_set_outcomes(const cad::PolylineGeometry& set,
                                      std::span<const cad::Point3f> vertices) {
  return std::max<std::int64_t>(1, edge_count(vertices) + set.skipped_faces);
}

// The features the writer makes of one drawn entity that is not an insert,
// each written or skipped: one per ring of a hatch, those of an edge set,
// else one. `pool` is the drawing's point pool.
std::int64_t feature_outcomes(const cad::Entity& entity, const std::vector<cad::Point3f>& pool);

// What one write of an entity makes: outcomes, each a feature written or a
// skip counted, and work, what inserts spend of their budget: one unit per
// outcome made inside an insert and per 64 points it reads. Both saturate at
// INT64_MAX.
struct WriteTally {
  std::int64_t outcomes = 0;
  std::int64_t work = 0;

  void add(const WriteTally& other);
};

inline constexpr std::int32_t kMaxInsertDepth = 16;
// The expanding block of a write outside every insert.
inline constexpr std::int32_t kTopLevel = -1;

// The grid of an insert, each side clamped to 1 .. 1000 cells.
std::int32_t grid_rows(const cad::InsertGeometry& insert);
std::int32_t grid_columns(const cad::InsertGeometry& insert);

// The writer passes over a hidden entity, one in paper space, and an
// attribute text unless it writes the attributes of an insert.
bool passed_over(const cad::Entity& entity, bool include_attributes);

// The tallies of the writer's writes, and the rules of insert expansion they
// follow, computed once for a drawing without writing: in time linear in the
// entities, attributes and block members (the members at most once per
// nesting depth). Only read afterwards, so writers on several threads may
// share one.
class WriteCounts {
 public:
  WriteCounts(const cad::SceneGraph& graph, BlockMembers block_members);

  const BlockMembers& block_members() const { return block_members_; }

  // What writing entity `index` at `depth` makes inside an expansion of block
  // `expanding` (kTopLevel outside every insert).
  WriteTally tally(std::int32_t index, std::int32_t depth, bool include_attributes,
                   std::int32_t expanding) const;

  // An insert met at `depth` inside an expansion of `expanding` is expanded,
  // unless it is nested too deep, names no block, or names a block on a
  // cycle of inserts with `expanding`; then it is one skip. Whether a block
  // is on such a cycle does not depend on the path that reached it.
  bool expands(const cad::InsertGeometry& insert, std::int32_t depth, std::int32_t expanding) const;

  // The members of `block` that make an outcome when written at `depth`
  // (1 to kMaxInsertDepth), in member order.
  std::span<const std::int32_t> live_members(std::int32_t block, std::int32_t depth) const;

  // The positions of the attributes that the insert at `insert_index` writes
  // and that make an outcome.
  std::span<const std::uint32_t> live_attributes(std::int32_t insert_index) const;

  // The attribute text an attribute names; -1 when writing it is one skip
  // (an index below 0, or an entity that is no attribute text).
  std::int32_t attribute_text(const cad::AttributeRef& attribute) const;

  // The work of writing an entity that is not an insert inside an insert.
  std::int64_t leaf_work(std::int32_t index) const;

 private:
  // A block's members written at one depth.
  struct Level {
    WriteTally tally;
    std::int32_t live_list = kAllMembers;  // into live_lists_, or all members
    std::uint32_t live_count = 0;
  };
  struct Attributes {
    std::vector<std::uint32_t> live;
    WriteTally tally;
  };
  static constexpr std::int32_t kAllMembers = -1;

  // An insert that expands.
  WriteTally insert_tally(std::int32_t index, const cad::InsertGeometry& insert,
                          std::int32_t depth) const;
  // The block an entity expands as a member, whatever the depth and cycles;
  // -1 for none.
  std::int32_t expanded_block(std::int32_t member) const;
  const Level& level(std::int32_t block, std::int32_t depth) const;
  void count_bulged_members();
  void count_attributes();
  // Components of the graph "a block's member inserts a block"; returns the
  // blocks in an order where every block comes after those it inserts,
  // except those of its own cycle.
  std::vector<std::int32_t> find_cycles();
  void count_levels(std::int32_t block);
  std::int32_t live_list(std::int32_t block, std::int32_t depth);

  const cad::SceneGraph& graph_;
  BlockMembers block_members_;
  // The points of the bulged polylines among the block members, which take
  // a pass over their bulges to count.
  std::unordered_map<std::int32_t, std::int64_t> bulged_points_;
  std::unordered_map<std::int32_t, Attributes> attributes_;
  std::vector<std::int32_t> component_;
  std::vector<bool> cyclic_;  // the block's component is a cycle
  // A block's levels from its first depth to kMaxInsertDepth; below its
  // first depth nothing it holds reaches the depth bound, so the first
  // level serves every depth down to 1.
  std::vector<std::size_t> level_start_;
  std::vector<std::int32_t> first_depth_;
  std::vector<Level> levels_;
  std::vector<std::vector<std::int32_t>> live_lists_;
};

}  // namespace dwg
