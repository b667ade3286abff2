// On real drawings the writer makes exactly the outcomes counted for it
// without writing, so that what the export does not write is counted right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "export/block_members.h"
#include "export/drawing_export.h"
#include "export/geojson_writer.h"
#include "export/line_sink.h"
#include "export/write_counts.h"
#include "tests/support/samples.h"

namespace {

struct Made {
  std::int64_t counted = 0;  // the tallies of the top-level entities
  std::int64_t made = 0;     // the writer's own: written and skipped
  std::int64_t insert_work = 0;
};

// The top-level entities written one by one with no bound, as the export
// would write them if nothing cut.
Made write_unbounded(const cad::SceneGraph& graph) {
  auto counts = std::make_shared<const dwg::WriteCounts>(graph, dwg::compute_block_members(graph));
  std::ostringstream out;
  dwg::BoundedOutput output(out, dwg::BoundedOutput::kUnbounded);
  dwg::StreamLineSink sink(output, 1 << 16);
  dwg::GeoJsonWriter writer(graph, sink, counts);
  Made made;
  for (const std::int32_t index : dwg::top_level_entities(graph, counts->block_members())) {
    const dwg::WriteTally tally = counts->tally(index, 0, false, dwg::kTopLevel);
    made.counted += tally.outcomes;
    made.insert_work += tally.work;
    writer.write_entity(index, {}, 0, nullptr, false);
  }
  made.made = std::int64_t{writer.features_written()} + writer.skipped();
  return made;
}

TEST(WriteCountsSamples, TheWriterMakesWhatIsCountedForEveryDrawing) {
  REQUIRE_SAMPLES();
  std::int64_t most_work = 0;
  std::int64_t drawings = 0;
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      SCOPED_TRACE(path.string());
      cad::SceneGraph graph;
      ASSERT_TRUE(dwg::DwgParser().load_file(path.string(), graph).ok());
      // No sample has a coordinate beyond float32, which would end the
      // writing of its entity.
      const Made made = write_unbounded(graph);
      EXPECT_EQ(made.made, made.counted);
      // Far below the least budget of the inserts' work.
      EXPECT_LT(made.insert_work, std::int64_t{1} << 18);
      most_work = std::max(most_work, made.insert_work);
      ++drawings;
    }
  }
  EXPECT_GT(drawings, 100);
  EXPECT_GT(most_work, 0);
}

}  // namespace
