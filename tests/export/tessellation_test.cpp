#include "export/tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using cad::Point3f;

cad::ArcGeometry arc(float start, float end) {
  cad::ArcGeometry a;
  a.center = {10, 10, 0};
  a.radius = 2;
  a.start_angle = start;
  a.end_angle = end;
  return a;
}

TEST(Tessellation, CircleHitsTheQuadrantsExactly) {
  const dwg::CircleRing ring = dwg::circle_points({10, 10, 5}, 2);
  ASSERT_EQ(ring.size(), 72u);
  EXPECT_EQ(ring[0], Point3f(12, 10, 0));
  EXPECT_EQ(ring[18], Point3f(10, 12, 0));
  EXPECT_EQ(ring[36], Point3f(8, 10, 0));
  EXPECT_EQ(ring[54], Point3f(10, 8, 0));
}

// Points past the float range narrow to infinity, the others as they are.
TEST(Tessellation, CirclePastTheFloatRangeReachesInfinity) {
  const dwg::CircleRing ring = dwg::circle_points({3e38f, 0, 5}, 1e38f);
  EXPECT_EQ(ring[0].x, std::numeric_limits<float>::infinity());
  EXPECT_EQ(ring[18], Point3f(3e38f, 1e38f, 0));
  EXPECT_EQ(ring[36].x, static_cast<float>(double{3e38f} - double{1e38f}));
}

TEST(Tessellation, ArcPointCountsFollowFiveDegreeSteps) {
  struct Case {
    float start, end;
    std::size_t points;
  };
  const float deg = static_cast<float>(std::numbers::pi / 180);
  const Case cases[] = {
      {0.5f, 0.5f, 73},                                   // equal angles: full turn
      {0, static_cast<float>(2 * std::numbers::pi), 73},  // 2 pi rounded up to float
      {0, 92 * deg, 20},                                  // n = 19
      {0, 1 * deg, 3},                                    // at least two steps
      {350 * deg, 12 * deg, 6}                            // through angle 0: 22 degrees
  };
  for (const Case& c : cases) {
    const std::vector<Point3f> points = dwg::arc_points(arc(c.start, c.end));
    EXPECT_EQ(points.size(), c.points) << c.start << " " << c.end;
    EXPECT_NEAR(points.front().x, 10 + 2 * std::cos(c.start), 1e-5);
    EXPECT_NEAR(points.back().y, 10 + 2 * std::sin(c.end), 1e-5);
  }
}

// Angles are stored as read; a start more than a turn above the end must
// still give the counter-clockwise arc, not a full turn.
TEST(Tessellation, ArcWithUnreducedAnglesKeepsItsSweep) {
  const float reduced_start = static_cast<float>(14 - 4 * std::numbers::pi);
  const std::vector<Point3f> raw = dwg::arc_points(arc(14, 1));
  const std::vector<Point3f> reduced = dwg::arc_points(arc(reduced_start, 1));
  ASSERT_EQ(raw.size(), 69u);  // 335 degrees in 68 steps
  ASSERT_EQ(reduced.size(), raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    EXPECT_NEAR(raw[i].x, reduced[i].x, 1e-5);
    EXPECT_NEAR(raw[i].y, reduced[i].y, 1e-5);
  }
}

TEST(Tessellation, BulgeOfOneHalfAddsTwentyOnePoints) {
  const Point3f v[] = {{0, 0, 3}, {4, 0, 3}};
  const std::vector<Point3f> out = dwg::expand_bulges(v, {0.5f}, false);
  ASSERT_EQ(out.size(), 23u);
  EXPECT_EQ(out.front(), v[0]);
  EXPECT_EQ(out.back(), v[1]);
  // Centre (2, 1.5), radius 2.5: the middle of the arc lies below the chord.
  EXPECT_EQ(out[11], Point3f(2, -1, 3));
  const std::vector<Point3f> mirrored = dwg::expand_bulges(v, {-0.5f}, false);
  ASSERT_EQ(mirrored.size(), 23u);
  EXPECT_EQ(mirrored[11], Point3f(2, 1, 3));
}

TEST(Tessellation, ClosedPolylineBulgesItsClosingSegment) {
  const Point3f v[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  // The extra entries beyond the vertex count are ignored.
  const std::vector<Point3f> out = dwg::expand_bulges(v, {0, 0, 0, 1e-8f, 7, 7}, true);
  EXPECT_EQ(out, std::vector<Point3f>(std::begin(v), std::end(v)));
  const std::vector<Point3f> bulged = dwg::expand_bulges(v, {0, 0, 0, 0.5f}, true);
  ASSERT_EQ(bulged.size(), 4u + 21u);
  EXPECT_EQ(bulged[3], v[3]);
  EXPECT_EQ(bulged[14], Point3f(-1, 2, 0));  // middle of the arc from (0,4) to (0,0)
  EXPECT_NE(bulged.back(), v[0]);            // the ring is closed by the writer
}

TEST(Tessellation, UnusableBulgesLeaveStraightSegments) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Point3f v[] = {{1, 1, 0}, {1, 1, 0}, {5, 1, 0}};
  // A bulge between coincident vertices and a NaN bulge add nothing.
  const std::vector<Point3f> out = dwg::expand_bulges(v, {0.5f, nan}, false);
  EXPECT_EQ(out, std::vector<Point3f>(std::begin(v), std::end(v)));
  EXPECT_TRUE(dwg::expand_bulges({}, {0.5f}, true).empty());
}

}  // namespace

// Chunks are full but for the last, count what expanded_point_count counts,
// and start again the same after restart().
TEST(Tessellation, PolylinePointsComeInFullChunks) {
  std::vector<Point3f> v;
  for (int i = 0; i < 500; ++i) v.push_back({static_cast<float>(i), static_cast<float>(i % 3), 0});
  const std::vector<float> bulges(v.size(), 0.9f);
  for (const bool closed : {false, true}) {
    dwg::PolylinePoints points(v, bulges, closed);
    std::vector<Point3f> chunk;
    std::vector<Point3f> all;
    std::size_t chunks = 0;
    while (points.next(chunk)) {
      ++chunks;
      all.insert(all.end(), chunk.begin(), chunk.end());
      EXPECT_LE(chunk.size(), dwg::PointSource::kChunkPoints);
      if (chunk.size() < dwg::PointSource::kChunkPoints) EXPECT_FALSE(points.next(chunk));
    }
    EXPECT_GT(chunks, 2u);
    EXPECT_EQ(all.size(), dwg::expanded_point_count(v, bulges, closed));
    points.restart();
    ASSERT_TRUE(points.next(chunk));
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), all.begin()));
  }
}
