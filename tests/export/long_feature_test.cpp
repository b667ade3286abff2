// Features of more points than a chunk: their lines are measured first and
// handed on in parts, the same bytes as a line built whole, cut whole by the
// output budget, and held a part at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export/block_members.h"
#include "export/coordinate_format.h"
#include "export/drawing_export.h"
#include "export/line_sink.h"
#include "export/ordered_writing.h"
#include "export/tessellation.h"
#include "export/write_counts.h"
#include "tests/export/writer_drawing.h"
#include "tests/support/hashing_buffer.h"

namespace long_feature_test {
namespace {

using namespace writer_test;

// Vertices along a wave, `count` of them.
std::vector<cad::Point3f> wave(std::size_t count) {
  std::vector<cad::Point3f> points;
  for (std::size_t i = 0; i < count; ++i) {
    points.push_back({static_cast<float>(i) * 0.5f, static_cast<float>(i % 5) * 0.25f, 0});
  }
  return points;
}

cad::Entity lw_polyline(Drawing& d, const std::vector<cad::Point3f>& vertices, bool closed,
                        float bulge, std::uint64_t handle) {
  cad::Entity e = base_entity(kWalls, handle, kTypeLwPolyline);
  cad::PolylineGeometry geometry;
  geometry.first_point = d.graph.add_points(vertices.data(), vertices.size());
  geometry.point_count = static_cast<std::int32_t>(vertices.size());
  geometry.closed = closed;
  if (bulge != 0) geometry.bulges.assign(vertices.size(), bulge);
  e.set_geometry<cad::GeometryKind::lw_polyline>(std::move(geometry));
  return e;
}

// The line of a polyline written with its points formatted one by one: the
// text around the coordinates is that of the same polyline of two vertices.
std::string plain_line(const std::vector<cad::Point3f>& vertices, bool closed, float bulge) {
  Drawing small;
  const std::vector<cad::Point3f> two(vertices.begin(), vertices.begin() + 2);
  const std::string frame =
      run_writer(small.graph, {small.add(lw_polyline(small, two, false, 0, 7))}).output;
  const std::size_t head = frame.find("\"coordinates\":") + 14;
  const std::size_t tail = frame.find("]},\"properties\"") + 1;
  std::vector<cad::Point3f> points = dwg::expand_bulges(
      vertices, std::vector<float>(bulge != 0 ? vertices.size() : 0, bulge), closed);
  if (closed && !(points.front() == points.back())) points.push_back(points.front());
  std::string coordinates = "[";
  for (const cad::Point3f& point : points) {
    if (coordinates.size() > 1) coordinates += ',';
    coordinates += dwg::format_point(point, {});
  }
  coordinates += ']';
  if (closed) coordinates = "[" + coordinates + "]";
  std::string line = frame.substr(0, head) + coordinates + frame.substr(tail);
  if (closed) line.replace(line.find("LineString"), 10, "Polygon");
  return line;
}

struct LongCase {
  const char* name;
  std::size_t vertices;
  bool closed;
  float bulge;
};

class LongFeatureTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongFeatureTest, WritesTheBytesOfAPlainFormatting) {
  const LongCase& c = GetParam();
  Drawing d;
  const std::vector<cad::Point3f> vertices = wave(c.vertices);
  const WriteRun run = run_writer(d.graph, {d.add(lw_polyline(d, vertices, c.closed, c.bulge, 7))});
  ASSERT_EQ(run.features_written, 1);
  EXPECT_EQ(run.output, plain_line(vertices, c.closed, c.bulge));
}

INSTANTIATE_TEST_SUITE_P(
    Polylines, LongFeatureTest,
    ::testing::Values(LongCase{"few_plain", 30, false, 0}, LongCase{"few_bulged", 30, true, 1},
                      LongCase{"plain", 20000, false, 0}, LongCase{"plain_ring", 20000, true, 0},
                      LongCase{"bulged", 700, false, 1}, LongCase{"bulged_ring", 700, true, -0.4f},
                      LongCase{"one_chunk", dwg::PointSource::kChunkPoints, false, 0}),
    [](const auto& info) { return info.param.name; });

struct OrderedRun {
  std::string bytes;
  dwg::FeatureCounts counts;
};

OrderedRun write_ordered(const cad::SceneGraph& graph, std::uint64_t output_bytes, int threads) {
  auto counts = std::make_shared<const dwg::WriteCounts>(graph, dwg::compute_block_members(graph));
  const std::vector<std::int32_t> top = dwg::top_level_entities(graph, counts->block_members());
  std::ostringstream out;
  OrderedRun run;
  run.counts = dwg::write_top_level(
      graph, counts, top, out,
      {.threads = threads, .range_entities = 1, .range_bytes = 1024, .output_bytes = output_bytes});
  run.bytes = out.str();
  return run;
}

// A line, a polyline of 30,000 points, a line.
struct ThreeFeatures {
  Drawing d;
  std::vector<std::string> lines;

  explicit ThreeFeatures(const std::vector<cad::Point3f>& long_points) {
    d.add(make_line({0, 0, 0}, {1, 1, 0}, kLayer0, 1));
    d.add(lw_polyline(d, long_points, false, 0, 2));
    d.add(make_line({2, 0, 0}, {3, 1, 0}, kLayer0, 3));
    lines = split_lines(run_writer(d.graph, {0, 1, 2}).output);
  }
};

TEST(LongFeature, TooLongForTheBudgetLeftIsCutWhole) {
  const ThreeFeatures three(wave(30000));
  ASSERT_EQ(three.lines.size(), 3u);
  const std::uint64_t first = three.lines[0].size() + 1;
  const std::uint64_t both = first + three.lines[1].size() + 1;
  struct Cut {
    std::uint64_t budget;
    std::int32_t written;
  };
  // Short of the line by one byte, by almost all of it, and just enough.
  for (const Cut cut : {Cut{both - 1, 1}, Cut{first + 100, 1}, Cut{both, 2}}) {
    const OrderedRun one = write_ordered(three.d.graph, cut.budget, 1);
    EXPECT_EQ(one.counts.written, cut.written);
    EXPECT_EQ(one.counts.skipped, 3 - cut.written);
    EXPECT_EQ(one.bytes, cut.written == 1 ? three.lines[0] + "\n"
                                          : three.lines[0] + "\n" + three.lines[1] + "\n");
    const OrderedRun four = write_ordered(three.d.graph, cut.budget, 4);
    EXPECT_EQ(four.bytes, one.bytes);
    EXPECT_EQ(four.counts.written, one.counts.written);
    EXPECT_EQ(four.counts.skipped, one.counts.skipped);
  }
}

TEST(LongFeature, InvalidCoordinateLateInTheLineLeavesNoPart) {
  std::vector<cad::Point3f> points = wave(30000);
  points[29990].y = std::numeric_limits<float>::infinity();
  const ThreeFeatures three(points);
  ASSERT_EQ(three.lines.size(), 2u);
  for (const int threads : {1, 4}) {
    const OrderedRun run = write_ordered(three.d.graph, dwg::output_budget(0), threads);
    EXPECT_EQ(run.bytes, three.lines[0] + "\n" + three.lines[1] + "\n");
    EXPECT_EQ(run.counts.written, 2);
    EXPECT_EQ(run.counts.skipped, 1);
  }
}

// The bytes a sink holds at once do not grow with the points of a feature.
TEST(LongFeature, SinkHoldsAPartAtATime) {
  constexpr std::size_t kLimit = 16 * 1024;
  struct Feature {
    float bulge;
    std::size_t vertices;
  };
  // Of about 5,000 points and of 40 times as many; a bulge of 1 makes 36
  // points of each vertex.
  for (const Feature feature :
       {Feature{0, 5000}, Feature{0, 200000}, Feature{1, 140}, Feature{1, 5600}}) {
    Drawing d;
    d.add(lw_polyline(d, wave(feature.vertices), false, feature.bulge, 7));
    testsupport::HashingBuffer buffer;
    std::ostream out(&buffer);
    dwg::BoundedOutput output(out, dwg::BoundedOutput::kUnbounded);
    dwg::StreamLineSink sink(output, kLimit);
    dwg::GeoJsonWriter writer(
        d.graph, sink,
        std::make_shared<const dwg::WriteCounts>(d.graph, dwg::compute_block_members(d.graph)));
    writer.write_entity(0, dwg::AffineTransform{}, 0, nullptr, false);
    sink.drain();
    EXPECT_EQ(output.lines_written(), 1);
    EXPECT_GT(buffer.size, feature.vertices * (feature.bulge != 0 ? 360 : 10));
    // The limit, and the text of one chunk of points.
    EXPECT_LT(sink.most_held(), kLimit + dwg::PointSource::kChunkPoints * 64);
  }
}

}  // namespace
}  // namespace long_feature_test
