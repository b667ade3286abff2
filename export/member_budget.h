#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "cad/scene_graph.h"
#include "export/geojson_writer.h"

namespace dwg {

// The member writes (a block member in each cell, an attribute) all inserts
// of one conversion may make together: a multiple of the drawing's entities,
// at least a floor well above what real drawings take.
std::int64_t member_write_budget(const cad::SceneGraph& graph);

// Where the member writes run out among the top-level entities: those before
// `entity` make all theirs, `entity` the `allowance` left, those after none.
// The same for any thread count, so that the lines are the same bytes.
struct MemberWriteCut {
  std::size_t entity = std::numeric_limits<std::size_t>::max();  // none: no cut
  std::int64_t allowance = 0;

  // The member writes of the top-level entity at `position`.
  std::int64_t allowance_of(std::size_t position) const;
};

// Expands the inserts among `top` in order without writing, to find where
// they take more than `budget` member writes.
MemberWriteCut find_member_write_cut(const cad::SceneGraph& graph,
                                     std::shared_ptr<const BlockMembers> block_members,
                                     std::span<const std::int32_t> top, std::int64_t budget);

}  // namespace dwg
