// Real drawings written on several threads give the one-thread bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "export/drawing_export.h"
#include "tests/support/feature_output.h"
#include "tests/support/hashing_buffer.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace {

// Several threads on ranges of a few entities, pieces of a few lines.
constexpr dwg::WriteOptions kSmallRanges{.threads = 4, .range_entities = 3, .range_bytes = 2048};

// The features written.
std::int64_t expect_same_as_one_thread(const cad::SceneGraph& graph) {
  // The one-thread write is the reference; kSmallRanges cuts even small drawings into several
  // ranges and pieces for the four threads.
  const testsupport::FeatureOutput one = testsupport::write_to_string(graph, {.threads = 1});
  const testsupport::FeatureOutput many = testsupport::write_to_string(graph, kSmallRanges);
  EXPECT_EQ(many.written, one.written);
  EXPECT_EQ(many.skipped, one.skipped);
  // EXPECT_TRUE reports only that the outputs differ, without printing the two byte strings.
  EXPECT_TRUE(many.bytes == one.bytes);
  // Returns the one-thread count, since a drawing writing nothing in both runs would still compare
  // equal.
  return one.written;
}

TEST(OrderedWritingSamples, EverySampleWritesTheSameBytesOnSeveralThreads) {
  REQUIRE_SAMPLES();
  std::int64_t written = 0;
  // The counts are summed so the final check can require at least one written feature across all
  // converted drawings.
  testsupport::for_each_converted([&](const testsupport::TruthDrawing& drawing) {
    written += expect_same_as_one_thread(drawing.graph);
  });
  const auto mixed = testsupport::sample_drawings("mixed");
  EXPECT_FALSE(mixed.empty());
  for (const auto& path : mixed) {
    SCOPED_TRACE(path.string());
    cad::SceneGraph graph;
    ASSERT_TRUE(dwg::DwgParser().load_file(path.string(), graph).ok());
    EXPECT_GT(expect_same_as_one_thread(graph), 0);
  }
  EXPECT_GT(written, 0);
}

using testsupport::HashingBuffer;

// Streams the features through a HashingBuffer, so only its size and hash are compared; the
// skipped count and error text are not checked.
HashingBuffer hash_features(const cad::SceneGraph& graph, const dwg::WriteOptions& options) {
  HashingBuffer buffer;
  std::ostream out(&buffer);
  std::int32_t skipped = 0;
  std::string error;
  EXPECT_GT(dwg::write_features(graph, out, skipped, error, options), 0);
  return buffer;
}

TEST(OrderedWritingSamples, TheBenchmarkDrawingWritesTheSameBytesOnTheMachinesThreads) {
  REQUIRE_SAMPLES();
  const auto path = testsupport::samples_dir().parent_path() / "dwg-bench" / "synthetic-100k.dwg";
  // Skips rather than fails when the benchmark drawing beside the samples directory is absent.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no benchmark drawing";
  cad::SceneGraph graph;
  ASSERT_TRUE(dwg::DwgParser().load_file(path.string(), graph).ok());
  const HashingBuffer one = hash_features(graph, {.threads = 1});
  // Empty options take the default thread count of WriteOptions.
  const HashingBuffer machine = hash_features(graph, {});
  EXPECT_GT(one.size, 0u);
  EXPECT_EQ(machine.size, one.size);
  EXPECT_EQ(machine.hash, one.hash);
}

}  // namespace
