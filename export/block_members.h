#pragma once

#include <cstdint>
#include <vector>

#include "cad/scene_graph.h"

namespace dwg {

// For each block (indexed like the drawing's blocks), the entities drawn when
// it is inserted: its decoded entities, its post-processing members and the
// entities naming its block header, each once, without attribute texts.
// Members whose owner or block header handle names the block always stay;
// the others only within 1000 units of the base point. Model and paper
// space get none.
std::vector<std::vector<std::int32_t>> compute_block_members(const cad::SceneGraph& graph);

}  // namespace dwg
