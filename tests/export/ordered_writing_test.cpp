// Features written on several threads are the bytes written on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/drawing_export.h"
#include "tests/export/writer_drawing.h"
#include "tests/support/feature_output.h"

namespace {

using namespace writer_test;

using testsupport::write_to_string;

// Lines, points and circles, inserts of a block (one so large that its
// members leave the float range halfway through the grid), coordinates that
// are not finite and entities that cannot be drawn, repeated.
void build_mixed_drawing(Drawing& d) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::int32_t block = d.add_block("Door", {1, 1, 0});
  d.add_member(make_line({0, 0, 0}, {2, 3, 0}, kLayer0, 1), block);
  d.add_member(make_point({1, 1, 0}, kDoors, 2), block);
  std::uint64_t handle = 16;
  for (int i = 0; i < 60; ++i) {
    const float x = 0.1f * static_cast<float>(i);
    d.add(make_line({x, 0, 0}, {x + 1.5f, 2, 0}, kWalls, handle++));
    d.add(make_point({x, 1e8f * x, 0}, kLayer0, handle++));
    cad::Entity circle = base_entity(kDoors, handle++, kTypeCircle);
    circle.set_geometry<cad::GeometryKind::circle>({});
    circle.circle()->center = {x, -x, 0};
    circle.circle()->major_radius = 0.5f + x;
    d.add(std::move(circle));
    cad::Entity grid = make_insert(block, {x, x, 0}, 1, kWalls, handle++);
    grid.insert()->rows = 2;
    grid.insert()->columns = 3;
    grid.insert()->column_spacing = i % 7 == 3 ? 3e38f : 4.0f;
    d.add(std::move(grid));
    if (i % 5 == 0) d.add(make_line({nan, 0, 0}, {1, 1, 0}, kWalls, handle++));
    if (i % 9 == 0) d.add(base_entity(kWalls, handle++, kTypeArc));  // no geometry
    d.add(make_text(cad::GeometryKind::text, "t\"\x01" + std::to_string(i), {x, 2, 0}, kLayer0,
                    handle++, kTypeText));
  }
}

// Each of the 60 rounds makes a line, a point, a circle, 2 x 3 cells of two
// members and a text; every fifth a line that is not finite, every ninth an
// arc without geometry.
constexpr std::int32_t kMixedOutcomes = 60 * (4 + 2 * 3 * 2) + 12 + 7;

const struct {
  int threads;
  std::size_t range_entities;
  std::size_t range_bytes;  // 1: every line handed on by itself
} kThreadCases[] = {{2, 1, 1}, {3, 7, 200}, {5, 3, 1 << 20}, {8, 1000, 64}, {4, 2, 4096}};

TEST(OrderedWriting, AnyThreadCountAndRangeSizeGivesTheOneThreadBytes) {
  Drawing d;
  build_mixed_drawing(d);
  const testsupport::FeatureOutput one = write_to_string(d.graph, {.threads = 1});
  ASSERT_GT(one.written, 100);
  ASSERT_GT(one.skipped, 10);
  // The way the export wrote them one by one; the block members are not top-level.
  std::vector<std::int32_t> top;
  for (std::int32_t i = 2; i < static_cast<std::int32_t>(d.graph.entities().size()); ++i) {
    top.push_back(i);
  }
  const WriteRun reference = run_writer(d.graph, top);
  EXPECT_EQ(one.error, "");
  EXPECT_EQ(one.bytes, reference.output);
  EXPECT_EQ(one.written, reference.features_written);
  // What an insert leaving the float range does not make is counted too.
  EXPECT_EQ(one.written + one.skipped, kMixedOutcomes);
  EXPECT_LT(reference.features_written + reference.skipped +
                static_cast<std::int32_t>(reference.errors.size()),
            kMixedOutcomes);
  for (const auto& c : kThreadCases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, ranges of " << c.range_entities);
    const testsupport::FeatureOutput many = write_to_string(
        d.graph,
        {.threads = c.threads, .range_entities = c.range_entities, .range_bytes = c.range_bytes});
    EXPECT_EQ(many.written, one.written);
    EXPECT_EQ(many.skipped, one.skipped);
    EXPECT_TRUE(many.bytes == one.bytes);
  }
}

// The output ends at the last whole line within its bytes, on any thread
// count; every line not written is counted as skipped.
TEST(OrderedWriting, TheOutputBytesCutAfterTheLastWholeLineThatFits) {
  Drawing d;
  build_mixed_drawing(d);
  const std::string whole = write_to_string(d.graph, {.threads = 1}).bytes;
  const std::size_t line_end = whole.find('\n', whole.size() / 3) + 1;
  for (const std::size_t budget : {std::size_t{0}, std::size_t{100}, line_end, line_end - 1,
                                   whole.size() / 2, whole.size() - 1, whole.size()}) {
    SCOPED_TRACE(budget);
    const std::string kept = whole.substr(0, whole.substr(0, budget).rfind('\n') + 1);
    const auto lines = static_cast<std::int32_t>(std::count(kept.begin(), kept.end(), '\n'));
    const testsupport::FeatureOutput one =
        write_to_string(d.graph, {.threads = 1, .output_bytes = budget});
    EXPECT_TRUE(one.bytes == kept);
    EXPECT_EQ(one.written, lines);
    EXPECT_EQ(one.skipped, kMixedOutcomes - lines);
    for (const auto& c : kThreadCases) {
      SCOPED_TRACE(c.threads);
      const testsupport::FeatureOutput many =
          write_to_string(d.graph, {.threads = c.threads,
                                    .range_entities = c.range_entities,
                                    .range_bytes = c.range_bytes,
                                    .output_bytes = budget});
      EXPECT_TRUE(many.bytes == kept);
      EXPECT_EQ(many.written, lines);
      EXPECT_EQ(many.skipped, one.skipped);
    }
  }
}

// Threads chosen for the drawing: the lines of a probe on the calling
// thread, then workers for the rest, or none; the bytes of one thread
// whatever the bounds cut.
TEST(OrderedWriting, ThreadsChosenAfterAProbeGiveTheOneThreadBytes) {
  Drawing d;
  build_mixed_drawing(d);
  const std::string whole = write_to_string(d.graph, {.threads = 1}).bytes;
  const struct {
    std::uint64_t probe_bytes;
    std::uint64_t bytes_per_worker;
  } choices[] = {{0, 1}, {500, 1000}, {whole.size() / 2, 1}, {whole.size() + 1, 1}, {500, 1 << 30}};
  for (const std::size_t budget : {whole.size() / 3, whole.size()}) {
    const testsupport::FeatureOutput one =
        write_to_string(d.graph, {.threads = 1, .output_bytes = budget});
    for (const auto& c : choices) {
      SCOPED_TRACE(testing::Message() << budget << " bytes, probe " << c.probe_bytes);
      const testsupport::FeatureOutput chosen =
          write_to_string(d.graph, {.threads = 0,
                                    .range_entities = 3,
                                    .range_bytes = 256,
                                    .output_bytes = budget,
                                    .probe_bytes = c.probe_bytes,
                                    .bytes_per_worker = c.bytes_per_worker});
      EXPECT_TRUE(chosen.bytes == one.bytes);
      EXPECT_EQ(chosen.written, one.written);
      EXPECT_EQ(chosen.skipped, one.skipped);
    }
  }
}

// 300 inserts of a block of 999 empty texts and one line do 1000 units of
// work each; the conversion allows 262,144 for its 1300 entities: 262
// inserts write their line, the 263rd stops 144 skips in, the others make
// nothing; the same on any thread count.
TEST(OrderedWriting, InsertsShareTheWorkOfTheConversion) {
  Drawing d;
  const std::int32_t block = d.add_block("Row");
  for (std::uint64_t h = 1; h < 1000; ++h) {
    d.add_member(make_text(cad::GeometryKind::text, "", {0, 0, 0}, kLayer0, h, kTypeText), block);
  }
  d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 1000), block);
  for (std::uint64_t i = 0; i < 300; ++i) {
    d.add(make_insert(block, {static_cast<float>(i), 0, 0}, 1, kWalls, 2000 + i));
  }
  // Threads 0 with a probe of a few lines: the cut falls among the workers'.
  const struct {
    int threads;
    std::size_t range_entities;
  } cases[] = {{1, 64}, {4, 1}, {3, 7}, {8, 100}, {0, 5}};
  std::string bytes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threads);
    const testsupport::FeatureOutput output =
        write_to_string(d.graph, {.threads = c.threads,
                                  .range_entities = c.range_entities,
                                  .range_bytes = 200,
                                  .probe_bytes = 1000,
                                  .bytes_per_worker = 1});
    EXPECT_EQ(output.written, 262);
    EXPECT_EQ(output.skipped, 300 * 1000 - 262);
    if (bytes.empty()) bytes = output.bytes;
    EXPECT_TRUE(output.bytes == bytes);
  }
  EXPECT_NE(bytes.find(R"("coordinates":[[261,0],[262,0]])"), std::string::npos);
  EXPECT_EQ(bytes.find(R"("coordinates":[[262,0],[263,0]])"), std::string::npos);
}

// Accepts the first `limit` bytes, then fails.
class LimitedBuffer : public std::streambuf {
 public:
  explicit LimitedBuffer(std::size_t limit) : limit_(limit) {}
  std::string received;

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    const auto room = static_cast<std::streamsize>(limit_ - received.size());
    const std::streamsize taken = count < room ? count : room;
    received.append(data, static_cast<std::size_t>(taken));
    return taken;
  }

 private:
  std::size_t limit_;
};

TEST(OrderedWriting, AFailingStreamStopsTheWritingWithTheSameError) {
  Drawing d;
  build_mixed_drawing(d);
  const std::string whole = write_to_string(d.graph, {.threads = 1}).bytes;
  for (const int threads : {1, 4}) {
    for (const std::size_t limit : {std::size_t{0}, std::size_t{700}, whole.size() / 2}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << limit << " bytes");
      LimitedBuffer buffer(limit);
      std::ostream out(&buffer);
      std::int32_t skipped = -7;
      std::string error;
      try {
        dwg::write_features(d.graph, out, skipped, error,
                            {.threads = threads, .range_entities = 5, .range_bytes = 300});
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Cannot write converted drawing");
      }
      EXPECT_EQ(skipped, -7);
      // What reached the stream is where the whole output begins.
      EXPECT_EQ(buffer.received, whole.substr(0, limit));
    }
  }
}

}  // namespace
