/*
 * Splits the inserts' shared work budget over the top-level entities: insert_work_budget sizes it
 * from the entity count, plan_top_level walks the entities in order until one's work does not fit,
 * and InsertWorkCut tells each position what it may spend, also for a tail renumbered from 0.
 */
#include "export/member_budget.h"

#include <algorithm>

#include "export/saturating_count.h"

namespace dwg {

namespace {

// Of the samples Dynblocks.dwg does most: 33,209 units for its 47,174
// entities; the others take fewer than one per entity.
constexpr std::int64_t kWorkPerEntity = 16;
constexpr std::int64_t kMinWork = std::int64_t{1} << 18;

}  // namespace

std::int64_t insert_work_budget(const cad::SceneGraph& graph) {
  const auto entities = static_cast<std::int64_t>(graph.entities().size());
  // For example, 47,174 entities give 754,784, while 1,000 give 16,000, so the floor 262,144
  // applies.
  return std::max(kMinWork, kWorkPerEntity * entities);
}

std::int64_t InsertWorkCut::allowance_of(std::size_t position) const {
  if (position < entity) return std::numeric_limits<std::int64_t>::max();
  // Entities past the cut get 0.
  return position == entity ? allowance : 0;
}

InsertWorkCut InsertWorkCut::after(std::size_t position) const {
  if (entity == std::numeric_limits<std::size_t>::max()) return *this;
  // A tail starting past the cut does no insert work at all.
  if (entity < position) return {0, 0};
  return {entity - position, allowance};
}

TopLevelPlan plan_top_level(const WriteCounts& counts, std::span<const std::int32_t> top,
                            std::int64_t budget) {
  TopLevelPlan plan;
  std::int64_t left = budget;
  for (std::size_t i = 0; i < top.size(); ++i) {
    const WriteTally tally = counts.tally(top[i], 0, false, kTopLevel);
    plan.outcomes = saturating_sum(plan.outcomes, tally.outcomes);
    // Once a cut is set, only outcomes are summed.
    if (plan.cut.entity < i) continue;
    if (tally.work > left) {
      // For example, 10 left and 12 needed at index 3 give the cut {3, 10}.
      plan.cut = {i, left};
    } else {
      left -= tally.work;
    }
  }
  return plan;
}

}  // namespace dwg
