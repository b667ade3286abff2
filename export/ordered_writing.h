#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>

#include "cad/scene_graph.h"
#include "export/geojson_writer.h"

namespace dwg {

struct FeatureCounts {
  std::int32_t written = 0;
  std::int32_t skipped = 0;
  std::int32_t members_cut = 0;  // of the skipped, the member writes beyond the budget
};

// How the top-level entities are written.
struct WriteOptions {
  int threads = 0;                       // 0: chosen from the processors available and the drawing
  std::size_t range_entities = 64;       // top-level entities a worker takes at a time
  std::size_t range_bytes = 128 * 1024;  // lines a worker gathers before handing them on
};

// Writes each top-level entity of `top` with the identity transform; one with
// a coordinate that is not a finite float32 is counted as skipped. All
// inserts make at most member_write_budget member writes together; the rest
// are counted as skipped and named in a debug line. The lines reach `out` in
// the order of `top`, the same bytes for any thread count: workers (the
// calling thread among them) format contiguous ranges into their own buffers,
// which are written in range order, a bounded number of bytes ahead of the
// stream. Throws std::runtime_error "Cannot write converted drawing" when the
// stream fails (nothing after the failing range is written) and passes on any
// other exception once the lines before the entity that raised it are written.
FeatureCounts write_top_level(const cad::SceneGraph& graph,
                              std::shared_ptr<const BlockMembers> block_members,
                              std::span<const std::int32_t> top, std::ostream& out,
                              const WriteOptions& options);

}  // namespace dwg
