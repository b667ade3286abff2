/*
 * Precomputes, for insert expansion, how many outcomes (features written or skipped) and how much
 * work each block's members cost at each insert depth, and which members and attributes produce
 * anything. The constructor caches expanded point counts of bulged block members and the live
 * attributes of each insert. It then orders blocks by strongly connected components, so each block
 * is tallied after every block it expands, and count_levels stores one Level per depth from the
 * block's first depth up to kMaxInsertDepth. After construction, tally, live_members and
 * live_attributes only read this state.
 */
#include "export/write_counts.h"

#include <algorithm>
#include <utility>

#include "export/saturating_count.h"
#include "export/tessellation.h"

namespace dwg {

namespace {

// Rows and columns are each clamped to 1..1000, so one insert repeats its block at most 1,000,000
// times.
constexpr std::int32_t kMaxGridCells = 1000;
constexpr std::int64_t kPointsPerWork = 64;

bool is_attribute_text(const cad::Entity& entity) {
  const cad::TextGeometry* text = entity.text();
  return text != nullptr && text->is_attribute;
}

std::int64_t polyline_points(const cad::PolylineGeometry& polyline,
                             const std::vector<cad::Point3f>& pool) {
  return static_cast<std::int64_t>(
      expanded_point_count(polyline_vertices(polyline, pool), polyline.bulges, polyline.closed));
}

// About the points the writer reads or makes for an entity that is not an
// insert.
std::int64_t leaf_points(const cad::Entity& entity, const std::vector<cad::Point3f>& pool) {
  if (const cad::PolylineGeometry* polyline = entity.polyline()) {
    return polyline_points(*polyline, pool);
  }
  if (entity.kind == cad::GeometryKind::circle) return static_cast<std::int64_t>(kCirclePoints);
  if (const cad::ArcGeometry* arc = entity.arc()) {
    return static_cast<std::int64_t>(arc_point_count(*arc));
  }
  if (const cad::HatchGeometry* hatch = entity.hatch()) {
    std::int64_t points = 0;
    for (const cad::HatchLoop& loop : hatch->loops) {
      points = saturating_sum(points, static_cast<std::int64_t>(loop.ring_points));
    }
    return points;
  }
  // Any other kind of entity counts as 2 points.
  return 2;
}

// One unit per outcome plus one per 64 points: a circle (1 outcome, 72 points) costs 1 + 1 = 2,
// and a 90-degree arc (18 steps, 19 points) costs 1 + 0 = 1.
std::int64_t points_work(std::int64_t outcomes, std::int64_t points) {
  return saturating_sum(outcomes, points / kPointsPerWork);
}

}  // namespace

// A hatch without loops counts as one outcome, like any entity that is neither an edge-set
// polyline nor a looped hatch.
std::int64_t feature_outcomes(const cad::Entity& entity, const std::vector<cad::Point3f>& pool) {
  if (const cad::PolylineGeometry* polyline = entity.polyline(); polyline && polyline->edges) {
    return edge_set_outcomes(*polyline, polyline_vertices(*polyline, pool));
  }
  if (const cad::HatchGeometry* hatch = entity.hatch(); hatch && !hatch->loops.empty()) {
    return static_cast<std::int64_t>(hatch->loops.size());
  }
  return 1;
}

// Both sums saturate, so a tally multiplied up through large grids sticks at INT64_MAX instead of
// wrapping.
void WriteTally::add(const WriteTally& other) {
  outcomes = saturating_sum(outcomes, other.outcomes);
  work = saturating_sum(work, other.work);
}

std::int32_t grid_rows(const cad::InsertGeometry& insert) {
  return std::clamp(insert.rows, 1, kMaxGridCells);
}

std::int32_t grid_columns(const cad::InsertGeometry& insert) {
  return std::clamp(insert.columns, 1, kMaxGridCells);
}

// Such entities produce nothing and cost nothing: tally returns an empty tally for them.
bool passed_over(const cad::Entity& entity, bool include_attributes) {
  return !entity.visible || entity.space == cad::kPaperSpace ||
         (!include_attributes && is_attribute_text(entity));
}

WriteCounts::WriteCounts(const cad::SceneGraph& graph, BlockMembers block_members)
    : graph_(graph), block_members_(std::move(block_members)) {
  // count_attributes calls leaf_work, which reads bulged_points_, so the cache is filled first;
  // count_levels needs component_ and cyclic_ from find_cycles and must walk blocks in its
  // completion order.
  count_bulged_members();
  count_attributes();
  const std::size_t blocks = graph_.blocks().size();
  level_start_.assign(blocks, 0);
  first_depth_.assign(blocks, kMaxInsertDepth);
  for (const std::int32_t block : find_cycles()) count_levels(block);
}

void WriteCounts::count_bulged_members() {
  const std::vector<cad::Entity>& entities = graph_.entities();
  // A polyline may belong to several blocks and is counted once; leaf_work runs for every depth
  // level, so it reads this count instead of walking the segments again.
  for (const std::vector<std::int32_t>& members : block_members_) {
    for (const std::int32_t member : members) {
      const cad::PolylineGeometry* polyline = entities[static_cast<std::size_t>(member)].polyline();
      if (polyline == nullptr || polyline->bulges.empty() || bulged_points_.contains(member)) {
        continue;
      }
      bulged_points_.emplace(member, polyline_points(*polyline, graph_.points()));
    }
  }
}

void WriteCounts::count_attributes() {
  const std::vector<cad::Entity>& entities = graph_.entities();
  const auto entity_count = static_cast<std::int64_t>(entities.size());
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const cad::InsertGeometry* insert = entities[i].insert();
    if (insert == nullptr || insert->attributes.empty()) continue;
    Attributes attributes;
    for (std::size_t k = 0; k < insert->attributes.size(); ++k) {
      const cad::AttributeRef& attribute = insert->attributes[k];
      // An insert writes the attributes that are visible, hold a value and
      // name an entity below the entity count.
      if (!attribute.visible || attribute.value.empty() || attribute.entity_index >= entity_count) {
        continue;
      }
      const std::int32_t text = attribute_text(attribute);
      // Each live attribute is one outcome and one work unit; when it names attribute text, the
      // work is that text's leaf_work, and if that text is invisible or in paper space the
      // attribute is not live.
      WriteTally tally{1, 1};
      if (text >= 0) {
        if (passed_over(entities[static_cast<std::size_t>(text)], true)) continue;
        tally.work = leaf_work(text);
      }
      attributes.live.push_back(static_cast<std::uint32_t>(k));
      attributes.tally.add(tally);
    }
    // Inserts with no live attribute get no entry, and live_attributes returns an empty span for
    // them.
    if (!attributes.live.empty()) attributes_.emplace(static_cast<std::int32_t>(i), attributes);
  }
}

std::int32_t WriteCounts::attribute_text(const cad::AttributeRef& attribute) const {
  const std::vector<cad::Entity>& entities = graph_.entities();
  if (attribute.entity_index < 0 ||
      attribute.entity_index >= static_cast<std::int64_t>(entities.size())) {
    return -1;
  }
  const auto index = static_cast<std::int32_t>(attribute.entity_index);
  // An index that names an entity which is not attribute text gives -1, and the attribute keeps
  // the tally {1, 1}.
  return is_attribute_text(entities[static_cast<std::size_t>(index)]) ? index : -1;
}

std::int64_t WriteCounts::leaf_work(std::int32_t index) const {
  const cad::Entity& entity = graph_.entities()[static_cast<std::size_t>(index)];
  const cad::PolylineGeometry* polyline = entity.polyline();
  std::int64_t points = 0;
  // A bulged polyline outside every block has no cached count and is counted afresh.
  if (polyline != nullptr && !polyline->bulges.empty()) {
    const auto found = bulged_points_.find(index);
    points =
        found != bulged_points_.end() ? found->second : polyline_points(*polyline, graph_.points());
  } else {
    points = leaf_points(entity, graph_.points());
  }
  return points_work(feature_outcomes(entity, graph_.points()), points);
}

// This is the edge relation of the block graph that find_cycles and count_levels walk.
std::int32_t WriteCounts::expanded_block(std::int32_t member) const {
  const cad::Entity& entity = graph_.entities()[static_cast<std::size_t>(member)];
  const cad::InsertGeometry* insert = entity.insert();
  if (insert == nullptr || passed_over(entity, false)) return -1;
  const std::int32_t block = insert->block_index;
  if (block < 0 || static_cast<std::size_t>(block) >= graph_.blocks().size()) return -1;
  return block;
}

std::vector<std::int32_t> WriteCounts::find_cycles() {
  // Tarjan's components, with an explicit stack: a component is complete
  // only after every component it reaches.
  const std::size_t n = graph_.blocks().size();
  // Blocks are appended component by component as each completes, so every block follows all
  // blocks it reaches; the constructor tallies in this order.
  std::vector<std::int32_t> order;
  order.reserve(n);
  component_.assign(n, -1);
  cyclic_.assign(n, false);
  std::vector<std::int32_t> visit(n, -1);
  std::vector<std::int32_t> low(n, 0);
  std::vector<bool> open(n, false);
  std::vector<std::int32_t> stack;
  struct Frame {
    std::int32_t block;
    std::size_t next;
  };
  std::vector<Frame> frames;
  std::int32_t visits = 0;
  std::int32_t components = 0;
  const auto enter = [&](std::int32_t b) {
    visit[b] = low[b] = visits++;
    stack.push_back(b);
    open[b] = true;
    frames.push_back({b, 0});
  };
  for (std::int32_t root = 0; root < static_cast<std::int32_t>(n); ++root) {
    if (visit[root] >= 0) continue;
    enter(root);
    while (!frames.empty()) {
      const std::int32_t b = frames.back().block;
      const std::vector<std::int32_t>& members = block_members_[static_cast<std::size_t>(b)];
      if (frames.back().next < members.size()) {
        // next is advanced before descending, so when q's frame is popped this frame resumes at
        // the following member.
        const std::int32_t q = expanded_block(members[frames.back().next++]);
        if (q < 0) continue;
        // A block that inserts itself is a cycle even when its component holds only that block.
        if (q == b) cyclic_[b] = true;
        if (visit[q] < 0) {
          enter(q);
        } else if (open[q]) {
          low[b] = std::min(low[b], visit[q]);
        }
        continue;
      }
      frames.pop_back();
      // The finished block hands its low link to the frame that reached it.
      if (!frames.empty()) low[frames.back().block] = std::min(low[frames.back().block], low[b]);
      if (low[b] != visit[b]) continue;
      // b is the component's root: it and every block pushed above it on the stack form the
      // component.
      const auto begin = static_cast<std::size_t>(
          std::find(stack.rbegin(), stack.rend(), b).base() - stack.begin() - 1);
      // Every member gets the component's flag, replacing earlier per-block self-insert marks.
      const bool cycle = stack.size() - begin > 1 || cyclic_[b];
      for (std::size_t k = begin; k < stack.size(); ++k) {
        const std::int32_t member = stack[k];
        component_[member] = components;
        cyclic_[member] = cycle;
        open[member] = false;
        order.push_back(member);
      }
      stack.resize(begin);
      ++components;
    }
  }
  return order;
}

void WriteCounts::count_levels(std::int32_t block) {
  const auto b = static_cast<std::size_t>(block);
  // The longest chain of expanded inserts below the block, up to the depth
  // bound, sets the depths from which its tally changes.
  std::int32_t height = 0;
  for (const std::int32_t member : block_members_[b]) {
    const std::int32_t inserted = expanded_block(member);
    // Inserts of the same cyclic component never expand, so they add no height.
    if (inserted < 0 || (cyclic_[b] && component_[inserted] == component_[b])) continue;
    height = std::max(height, kMaxInsertDepth - first_depth_[inserted] + 1);
  }
  // Example: a block inserting only a leaf block sees the leaf's first depth kMaxInsertDepth, so
  // height 1, first depth kMaxInsertDepth - 1 and two levels.
  const std::int32_t first = std::max(1, kMaxInsertDepth - height);
  first_depth_[b] = first;
  level_start_[b] = levels_.size();
  levels_.resize(levels_.size() + static_cast<std::size_t>(kMaxInsertDepth - first + 1));
  // Depths run from the deepest down, so this block's next deeper level and each inserted block's
  // depth + 1 level already exist when tally and live_list read them.
  for (std::int32_t depth = kMaxInsertDepth; depth >= first; --depth) {
    Level computed;
    for (const std::int32_t member : block_members_[b]) {
      const WriteTally tally = this->tally(member, depth, false, block);
      computed.tally.add(tally);
      if (tally.outcomes > 0) ++computed.live_count;
    }
    levels_[level_start_[b] + static_cast<std::size_t>(depth - first)] = computed;
    // A list is stored only when some member produces nothing at this depth.
    if (computed.live_count < block_members_[b].size()) {
      const std::int32_t list = live_list(block, depth);
      levels_[level_start_[b] + static_cast<std::size_t>(depth - first)].live_list = list;
    }
  }
}

std::int32_t WriteCounts::live_list(std::int32_t block, std::int32_t depth) {
  // What is live at one depth is live at every greater depth, so a level
  // with as many live members as the next one holds the same members.
  const Level& computed = level(block, depth);
  if (depth < kMaxInsertDepth) {
    const Level& deeper = level(block, depth + 1);
    if (deeper.live_count == computed.live_count) return deeper.live_list;
  }
  std::vector<std::int32_t> live;
  live.reserve(computed.live_count);
  for (const std::int32_t member : block_members_[static_cast<std::size_t>(block)]) {
    if (tally(member, depth, false, block).outcomes > 0) live.push_back(member);
  }
  // The list's index is returned so levels with the same live members can share it.
  live_lists_.push_back(std::move(live));
  return static_cast<std::int32_t>(live_lists_.size() - 1);
}

// Depths below the block's first depth read its first level, whose tally holds for them as well.
const WriteCounts::Level& WriteCounts::level(std::int32_t block, std::int32_t depth) const {
  const auto b = static_cast<std::size_t>(block);
  const std::int32_t first = first_depth_[b];
  return levels_[level_start_[b] + static_cast<std::size_t>(std::max(depth, first) - first)];
}

WriteTally WriteCounts::tally(std::int32_t index, std::int32_t depth, bool include_attributes,
                              std::int32_t expanding) const {
  // What is made outside every insert spends nothing of their budget.
  const std::int64_t skip_work = expanding == kTopLevel ? 0 : 1;
  const std::vector<cad::Entity>& entities = graph_.entities();
  // An index outside the entities counts as one skipped outcome.
  if (index < 0 || static_cast<std::size_t>(index) >= entities.size()) return {1, skip_work};
  const cad::Entity& entity = entities[static_cast<std::size_t>(index)];
  if (passed_over(entity, include_attributes)) return {};
  if (const cad::InsertGeometry* insert = entity.insert()) {
    // An insert that does not expand (depth bound, block out of range, or same cyclic component)
    // is one skipped outcome.
    if (!expands(*insert, depth, expanding)) return {1, skip_work};
    return insert_tally(index, *insert, depth);
  }
  // Top-level leaves spend no insert budget; inside inserts they cost leaf_work.
  return {feature_outcomes(entity, graph_.points()), expanding == kTopLevel ? 0 : leaf_work(index)};
}

WriteTally WriteCounts::insert_tally(std::int32_t index, const cad::InsertGeometry& insert,
                                     std::int32_t depth) const {
  // Members are tallied one level deeper and repeated per grid cell: a 3 x 4 grid over members of
  // 5 outcomes and 9 work gives 60 and 108, plus the attribute tally, which is not repeated.
  const WriteTally& members = level(insert.block_index, depth + 1).tally;
  const std::int64_t cells = std::int64_t{grid_rows(insert)} * grid_columns(insert);
  WriteTally tally{saturating_product(cells, members.outcomes),
                   saturating_product(cells, members.work)};
  const auto found = attributes_.find(index);
  if (found != attributes_.end()) tally.add(found->second.tally);
  return tally;
}

bool WriteCounts::expands(const cad::InsertGeometry& insert, std::int32_t depth,
                          std::int32_t expanding) const {
  const std::int32_t block = insert.block_index;
  if (depth >= kMaxInsertDepth || block < 0 ||
      static_cast<std::size_t>(block) >= graph_.blocks().size()) {
    return false;
  }
  // Inside a cyclic component, inserts of blocks of that same component stop here, which bounds
  // the expansion.
  return expanding == kTopLevel || !cyclic_[static_cast<std::size_t>(expanding)] ||
         component_[static_cast<std::size_t>(block)] !=
             component_[static_cast<std::size_t>(expanding)];
}

std::span<const std::int32_t> WriteCounts::live_members(std::int32_t block,
                                                        std::int32_t depth) const {
  const Level& found = level(block, depth);
  // kAllMembers stands for the block's whole member list.
  if (found.live_list == kAllMembers) return block_members_[static_cast<std::size_t>(block)];
  return live_lists_[static_cast<std::size_t>(found.live_list)];
}

std::span<const std::uint32_t> WriteCounts::live_attributes(std::int32_t insert_index) const {
  const auto found = attributes_.find(insert_index);
  if (found == attributes_.end()) return {};
  return found->second.live;
}

}  // namespace dwg
