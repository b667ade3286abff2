#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "cad/scene_graph.h"
#include "export/write_counts.h"

namespace dwg {

// The work (WriteTally::work) all inserts of one conversion may do together:
// a multiple of the drawing's entities, at least a floor well above what
// real drawings take.
std::int64_t insert_work_budget(const cad::SceneGraph& graph);

// Where the inserts' work runs out among the top-level entities: those
// before `entity` do all theirs, `entity` the `allowance` left, those after
// none. The same for any thread count, so that the lines are the same bytes.
struct InsertWorkCut {
  std::size_t entity = std::numeric_limits<std::size_t>::max();  // none: no cut
  std::int64_t allowance = 0;

  // The work the top-level entity at `position` may do.
  std::int64_t allowance_of(std::size_t position) const;
  // The same cut for the entities from `position` on, renumbered from 0.
  InsertWorkCut after(std::size_t position) const;
};

// What writing the top-level entities makes, summed in order without writing.
struct TopLevelPlan {
  std::int64_t outcomes = 0;  // features written and skips counted, with no bound
  InsertWorkCut cut;
};

TopLevelPlan plan_top_level(const WriteCounts& counts, std::span<const std::int32_t> top,
                            std::int64_t budget);

}  // namespace dwg
