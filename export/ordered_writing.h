#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>

#include "cad/scene_graph.h"
#include "export/write_counts.h"

namespace dwg {

// The output bytes a conversion of an input of `input_bytes` may write:
// 256 MiB + 128 x its size.
constexpr std::uint64_t output_budget(std::uint64_t input_bytes) {
  constexpr std::uint64_t kBase = std::uint64_t{256} << 20;
  constexpr std::uint64_t kPerInputByte = 128;
  constexpr std::uint64_t kMaxInput = (UINT64_MAX - kBase) / kPerInputByte;
  return kBase + kPerInputByte * (input_bytes < kMaxInput ? input_bytes : kMaxInput);
}

struct FeatureCounts {
  std::int32_t written = 0;
  std::int32_t skipped = 0;
  std::int64_t entities_visited = 0;  // calls of GeoJsonWriter::write_entity
};

// How the top-level entities are written.
struct WriteOptions {
  int threads = 0;                       // 0: chosen by the bytes the first lines take, as below
  std::size_t range_entities = 64;       // top-level entities a worker takes at a time
  std::size_t range_bytes = 128 * 1024;  // lines a worker gathers before handing them on
  std::uint64_t output_bytes = output_budget(0);  // the bytes the lines may take
  // With threads chosen, the first top-level entities are written on the
  // calling thread until their lines take the probe bytes (or 4096 are
  // written); the rest gets one worker per `bytes_per_worker` they would
  // take at that rate, up to the processors available.
  std::uint64_t probe_bytes = std::uint64_t{1} << 20;
  std::uint64_t bytes_per_worker = std::uint64_t{8} << 20;
};

// Writes each top-level entity of `top` with the identity transform. At
// most the output bytes are written, whole lines only: from the first line
// that does not fit on nothing is. All inserts do at most insert_work_budget
// work together. Everything the writing would make with neither bound and
// does not write is counted as skipped, one per feature or skip; each bound
// that cuts is named in a debug line. The lines reach `out` in the order of
// `top`, the same bytes for any thread count: workers (the calling thread
// among them) format contiguous ranges into their own buffers, which are
// written in range order, a bounded number of bytes ahead of the stream.
// Throws std::runtime_error "Cannot write converted drawing" when the stream
// fails (nothing after the failing range is written) and passes on any other
// exception once the lines before the entity that raised it are written.
FeatureCounts write_top_level(const cad::SceneGraph& graph,
                              std::shared_ptr<const WriteCounts> counts,
                              std::span<const std::int32_t> top, std::ostream& out,
                              const WriteOptions& options);

}  // namespace dwg
