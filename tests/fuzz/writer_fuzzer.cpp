// libFuzzer target: the feature writer on a drawing model built from the
// input (tests/fuzz/writer_inputs.h), written as the export writes it to a
// stream that keeps nothing, on one thread and on three. Aborts when the
// output passes its budget or ends inside a line, when the thread counts
// differ, when the counts do not add up to what the writing makes, and,
// when nothing cuts, when the writer makes other outcomes than counted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "export/block_members.h"
#include "export/coordinate_format.h"
#include "export/drawing_export.h"
#include "export/geojson_writer.h"
#include "export/line_sink.h"
#include "export/member_budget.h"
#include "export/saturating_count.h"
#include "export/write_counts.h"
#include "tests/fuzz/heap_limit.h"
#include "tests/fuzz/writer_inputs.h"
#include "tests/support/hashing_buffer.h"

namespace {

// The budget of the export for a file of the input's size, with a base that
// keeps each run short.
constexpr std::uint64_t kBaseBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kBytesPerInputByte = 128;

using testsupport::HashingBuffer;

struct Written {
  HashingBuffer bytes;
  std::int32_t written = 0;
  std::int32_t skipped = 0;
};

void check(bool condition) {
  if (!condition) std::abort();
}

void write(const cad::SceneGraph& graph, const dwg::WriteOptions& options, Written& run) {
  std::ostream out(&run.bytes);
  std::string error;
  run.written = dwg::write_features(graph, out, run.skipped, error, options);
  check(run.written >= 0 && run.skipped >= 0 && error.empty());
  check(run.bytes.size <= options.output_bytes && run.bytes.last == '\n');
  check(run.written == run.bytes.lines);
}

// The writer itself on every top-level entity with no bound but the output
// bytes; true when nothing was cut and no coordinate failed, with what it
// made in `made` and its output in `bytes`.
bool write_uncut(const cad::SceneGraph& graph, std::shared_ptr<const dwg::WriteCounts> counts,
                 const std::vector<std::int32_t>& top, std::uint64_t budget, HashingBuffer& bytes,
                 std::int64_t& made) {
  std::ostream out(&bytes);
  dwg::BoundedOutput output(out, budget);
  dwg::StreamLineSink sink(output, 1 << 16);
  dwg::GeoJsonWriter writer(graph, sink, std::move(counts));
  try {
    for (const std::int32_t index : top) writer.write_entity(index, {}, 0, nullptr, false);
    sink.drain();
  } catch (const dwg::OutputFull&) {
    return false;
  } catch (const dwg::InvalidCoordinate&) {
    return false;
  }
  made = std::int64_t{writer.features_written()} + writer.skipped();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::HeapLimit limit(size);
  cad::SceneGraph graph;
  fuzz::build_writer_scene(data, size, graph);
  const std::uint64_t budget = kBaseBytes + kBytesPerInputByte * size;

  Written one;
  write(graph, {.threads = 1, .output_bytes = budget}, one);
  Written many;
  write(graph, {.threads = 3, .range_entities = 2, .range_bytes = 256, .output_bytes = budget},
        many);
  check(many.bytes.hash == one.bytes.hash && many.bytes.size == one.bytes.size);
  check(many.written == one.written && many.skipped == one.skipped);

  auto counts = std::make_shared<const dwg::WriteCounts>(graph, dwg::compute_block_members(graph));
  const std::vector<std::int32_t> top = dwg::top_level_entities(graph, counts->block_members());
  dwg::WriteTally total;
  for (const std::int32_t index : top) total.add(counts->tally(index, 0, false, dwg::kTopLevel));
  check(one.skipped == dwg::clamped_count(total.outcomes - one.written));

  // Without the inserts' bound the writer would do more than a run allows.
  if (total.work > dwg::insert_work_budget(graph)) return 0;
  HashingBuffer uncut;
  std::int64_t made = 0;
  if (!write_uncut(graph, counts, top, budget, uncut, made)) return 0;
  check(made == total.outcomes);
  check(uncut.hash == one.bytes.hash && uncut.size == one.bytes.size);
  return 0;
}
