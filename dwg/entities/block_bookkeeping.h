#pragma once

#include <cstdint>
#include <unordered_map>

#include "cad/post_process_sink.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// What the block bookkeeping reads and keeps between a BLOCK and its ENDBLK.
struct BlockTracking {
  OpenBlock& open_block;
  BlockMaps& blocks;
  const LoopCounters& counters;  // the types of the objects read so far
  const DwgSections& sections;   // the BLOCK_HEADER names
  const std::unordered_map<std::uint64_t, bool>& xref_blocks;
};

// Opens a block at a BLOCK (type 4) and closes it at an ENDBLK (type 5),
// adding its `Block` record. True when the object was one of the two; every
// other type changes nothing.
bool track_block_boundary(const ObjectView& object, BlockTracking& tracking,
                          cad::PostProcessSink& sink);

// Gives every block its members once all objects are read: an entity belongs
// to the block whose BLOCK_HEADER owns it, and one that names no owner to
// model space (or paper space when its space says so). Model and paper
// space entities end outside every block, the others in theirs.
void assign_block_members(const BlockMaps& blocks, cad::PostProcessSink& sink);

}  // namespace dwg
