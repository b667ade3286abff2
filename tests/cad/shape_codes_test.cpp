/*
 * Checks the shape-code interpreter cad::run_shape_codes and the glyphs cad::ShxFont::parse builds
 * with it. run_shape runs a program from an exact-size copy under a step budget. It collects the
 * points, the markers, whether the run ended on its own and how many steps it took, and the table
 * tests compare these with expected segments. Expected arcs come from on_circle and four_step_arc,
 * and long programs come from repeated. The font tests build images with testsupport::font_image
 * and read back each glyph's points and markers, including the per-glyph and per-font point
 * limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cad/shape_codes.h"
#include "cad/shx_font.h"
#include "tests/support/font_files.h"

namespace {

using cad::Point3f;
using Bytes = std::vector<std::uint8_t>;

// Points come in start/end pairs, one pair per drawn segment; in the tables each straight segment
// adds one marker equal to the index of its first point, and arc segments add none.
struct ShapeRun {
  std::vector<Point3f> points;
  std::vector<std::uint8_t> markers;
  bool ended = false;  // not cut by the steps
  std::size_t steps = 0;
};

// max_points defaults to the per-glyph limit and steps to SIZE_MAX, so only the step tests change
// either.
ShapeRun run_shape(const Bytes& bytes, const cad::ShxFont* font = nullptr,
                   std::size_t max_points = cad::kMaxGlyphPoints, std::size_t steps = SIZE_MAX) {
  ShapeRun run;
  // An exact-size copy, so that a read past the program shows under the sanitizer.
  const std::vector<std::uint8_t> exact(bytes);
  // The interpreter decrements this through its reference, and the difference gives the steps
  // taken; a budget of 2 that ends at 0 took 2.
  std::size_t steps_left = steps;
  run.ended = cad::run_shape_codes(exact.data(), exact.size(), run.points, run.markers, font,
                                   max_points, steps_left);
  run.steps = steps - steps_left;
  return run;
}

// Sizes are asserted first because the loop indexes both vectors; x and y allow 1e-4 since arc
// points come from trigonometry, while z must be exactly 0.
void expect_points(const std::vector<Point3f>& actual, const std::vector<Point3f>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4) << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4) << i;
    EXPECT_EQ(actual[i].z, 0.0f) << i;
  }
}

Point3f on_circle(float radius, double angle) {
  return {static_cast<float>(radius * std::cos(angle)),
          static_cast<float>(radius * std::sin(angle)), 0.0f};
}

// The points of a pen-down arc of four steps around the origin.
std::vector<Point3f> four_step_arc(float radius, double start, double end) {
  std::vector<Point3f> points;
  Point3f previous;
  // Splits the span into quarters and emits each as a start/end pair, 8 points in all; 0 to
  // kQuarterPi gives step ends at pi/16, pi/8, 3pi/16 and pi/4.
  for (int k = 1; k <= 4; ++k) {
    const Point3f next = on_circle(radius, start + (end - start) * k / 4);
    points.push_back(previous);
    points.push_back(next);
    previous = next;
  }
  return points;
}

// `pattern` `count` times, then `tail`.
Bytes repeated(const Bytes& pattern, std::size_t count, const Bytes& tail) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), pattern.begin(), pattern.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

constexpr double kQuarterPi = 0.78539816339744831;

// Operands in the expected values read as signed bytes and little-endian words: 0xFE 0xFF is -2,
// so the line (3, 1) becomes (-6, -2), and three factors of 0x7FFF would pass a million, so the
// line of 1 lands at 1e6. Codes 1, 2 and 8 move by the next two bytes with the pen down, up and as
// it stands, and a program that runs out inside an operand draws nothing for that code.
TEST(ShapeCodes, EachCodeDrawsMovesOrSkips) {
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<Point3f> points;
    std::vector<std::uint8_t> markers;
  } cases[] = {
      {"pen down line, then the end", {1, 10, 0, 0, 1, 5, 0}, {{0, 0, 0}, {10, 0, 0}}, {0}},
      {"pen up moves draw nothing", {2, 0, 0, 8, 10, 0, 0}, {}, {}},
      {"a move below 0.001 draws nothing", {1, 0, 0}, {}, {}},
      {"divisor 0 is ignored", {3, 0, 0, 1, 10, 0}, {{0, 0, 0}, {10, 0, 0}}, {0}},
      {"divisor 2 halves", {3, 2, 0, 1, 10, 0}, {{0, 0, 0}, {5, 0, 0}}, {0}},
      {"factor -2 mirrors", {4, 0xFE, 0xFF, 1, 3, 1}, {{0, 0, 0}, {-6, -2, 0}}, {0}},
      {"factors stop at a million",
       {4, 0xFF, 0x7F, 4, 0xFF, 0x7F, 4, 0xFF, 0x7F, 1, 1, 0},
       {{0, 0, 0}, {1e6f, 0, 0}},
       {0}},
      {"push and pop", {2, 1, 1, 5, 2, 4, 0, 6, 1, 1, 0}, {{1, 1, 0}, {2, 1, 0}}, {0}},
      {"pushes beyond the stack depth are ignored",
       repeated({2, 1, 0, 5}, cad::kMaxShapeStackDepth + 1, {6, 1, 1, 0}),
       {{64, 0, 0}, {65, 0, 0}},
       {0}},
      {"pop of an empty stack", {6, 1, 1, 0}, {{0, 0, 0}, {1, 0, 0}}, {0}},
      {"code 8 draws with the pen down",
       {1, 1, 0, 8, 1, 0},
       {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}},
       {0, 2}},
      {"code 9 pairs up to (0, 0)",
       {1, 0, 0, 9, 1, 0, 0, 1, 0, 0, 8, 1, 0},
       {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1, 0}},
       {0, 2, 4}},
      {"code 9 cut inside a pair", {1, 0, 0, 9, 1, 0, 1}, {{0, 0, 0}, {1, 0, 0}}, {0}},
      {"octant arc", {1, 0, 0, 10, 0, 8, 0}, four_step_arc(8, 0, kQuarterPi), {}},
      {"octant 2", {1, 0, 0, 10, 2, 8, 0}, four_step_arc(8, 2 * kQuarterPi, 3 * kQuarterPi), {}},
      {"octant arc with start and end offsets",
       {1, 0, 0, 10, 0x08, 8, 0, 64, 64},
       four_step_arc(8, kQuarterPi, 2 * kQuarterPi),
       {}},
      {"octant offsets missing: no arc", {1, 0, 0, 10, 0x08, 8, 0}, {}, {}},
      {"octant radius 0: the offset bytes are codes",
       {1, 0, 0, 10, 0x08, 0, 0, 1, 5, 0},
       {{0, 0, 0}, {5, 0, 0}},
       {0}},
      {"octant cut after one operand byte", {1, 0, 0, 10, 2, 1}, {}, {}},
      {"fractional arc", {1, 0, 0, 11, 0, 64, 0, 8, 1}, four_step_arc(8, 0, kQuarterPi), {}},
      {"fractional arc clockwise",
       {1, 0, 0, 11, 0, 64, 0, 8, 0xFF},
       four_step_arc(8, 0, -kQuarterPi),
       {}},
      {"fractional radius below 1",
       {1, 0, 0, 11, 0, 64, 0xFF, 0xF8, 1, 1, 2, 0},
       {{0, 0, 0}, {2, 0, 0}},
       {0}},
      {"bulge 0 is a line", {1, 0, 0, 12, 10, 0, 0}, {{0, 0, 0}, {10, 0, 0}}, {0}},
      {"bulge list ends at (0, 0, 0)",
       {1, 0, 0, 13, 10, 0, 0, 0, 0, 0, 1, 0, 1},
       {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 1, 0}},
       {0, 2}},
      {"codes 14, 15 and 127 do nothing", {14, 15, 127, 1, 1, 0}, {{0, 0, 0}, {1, 0, 0}}, {0}},
      {"codes 32 to 126 skip one byte", {40, 7, 126, 1, 1, 2, 0}, {{0, 0, 0}, {2, 0, 0}}, {0}},
      {"codes 128 to 255 skip two bytes", {200, 1, 1, 1, 3, 0}, {{0, 0, 0}, {3, 0, 0}}, {0}},
      {"line cut after dx", {1, 5}, {}, {}},
      {"bulge cut after dy", {1, 0, 0, 12, 1, 2}, {}, {}},
      {"skip cut short", {1, 0, 0, 200, 1}, {}, {}},
      {"subshape without a font", {1, 0, 0, 7, 65, 0, 1, 1, 0}, {{0, 0, 0}, {1, 0, 0}}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ShapeRun run = run_shape(c.bytes);
    expect_points(run.points, c.points);
    EXPECT_EQ(run.markers, c.markers);
  }
}

TEST(ShapeCodes, BulgeArcsAreEightPairsOnACurveThroughTheEnds) {
  const ShapeRun run = run_shape({1, 0, 0, 12, 10, 0, 127});
  ASSERT_EQ(run.points.size(), 16u);
  EXPECT_TRUE(run.markers.empty());
  // A bulge of 127 on the chord from (0, 0) to (10, 0) is a half circle of radius 5, so its top
  // (5, 5) is point 8, the start of the fifth of eight segments.
  expect_points({run.points.front(), run.points[8], run.points.back()},
                {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}});
  // Each segment's end must equal the next one's start exactly, so the curve has no gaps.
  for (std::size_t i = 1; i + 1 < run.points.size(); i += 2) {
    EXPECT_EQ(run.points[i], run.points[i + 1]) << i;  // pairs chain up
  }
  // With no pen-down code first, the arc only moves the current point to (10, 0), and the pen-down
  // line then starts there.
  const ShapeRun pen_up = run_shape({12, 10, 0, 127, 1, 1, 0});
  expect_points(pen_up.points, {{10, 0, 0}, {11, 0, 0}});
}

TEST(ShapeCodes, TessellateBulgeArc) {
  std::vector<Point3f> points;
  cad::tessellate_bulge_arc(points, {0, 0, 0}, {4, 0, 0}, 0.0f, 8);
  expect_points(points, {{0, 0, 0}, {4, 0, 0}});
  points.clear();
  // Equal ends add nothing, so points is still empty for the next call without a clear.
  cad::tessellate_bulge_arc(points, {1, 1, 0}, {1, 1, 0}, 50.0f, 8);
  EXPECT_TRUE(points.empty());
  cad::tessellate_bulge_arc(points, {0, 0, 0}, {0, 10, 0}, -127.0f, 0);
  // One segment: a single pair from end to end; the bow leans to +x.
  expect_points(points, {{0, 0, 0}, {0, 10, 0}});
  points.clear();
  cad::tessellate_bulge_arc(points, {0, 0, 0}, {0, 10, 0}, -127.0f, 2);
  // With two segments, the middle point of the half circle on the 10-long chord lies one radius,
  // 5, to +x of the chord midpoint (0, 5).
  EXPECT_NEAR(points[1].x, 5.0f, 1e-4);
}

// Step counts here are a quarter of the radius held between 4 and 64: radius 2 and 16 give 4, 20
// gives 5, and 256 and 1000 give 64; each step adds a pair.
TEST(ShapeCodes, ArcStepsFollowTheRadius) {
  const struct {
    std::uint8_t low;
    std::uint8_t high;
    std::size_t steps;
  } cases[] = {{2, 0, 4}, {16, 0, 4}, {20, 0, 5}, {0, 1, 64}, {0xE8, 0x03, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.low + 256 * c.high);
    // Code 10 takes the radius low byte first; code 11 below takes it high byte first.
    EXPECT_EQ(run_shape({1, 0, 0, 10, 1, c.low, c.high}).points.size(), 2 * c.steps);
    EXPECT_EQ(run_shape({1, 0, 0, 11, 0, 10, c.high, c.low, 1}).points.size(), 2 * c.steps);
  }
}

// Every code, list group and arc step is one step; an arc that draws nothing
// takes only its last step, and a run stops once its points are full.
TEST(ShapeCodes, StepsTakenAndTheRunsTheyCut) {
  const Point3f arc_end = on_circle(256, kQuarterPi);
  const struct {
    const char* name;
    Bytes program;
    std::size_t max_points;
    std::size_t steps;
    bool ended;
    std::size_t taken;
    std::vector<Point3f> last_segment;  // empty: no points
  } cases[] = {
      {"line and end", {1, 10, 0, 0, 1, 1, 0}, 64, SIZE_MAX, true, 2, {{0, 0, 0}, {10, 0, 0}}},
      {"list of two pairs",
       {1, 0, 0, 9, 1, 0, 1, 0, 0, 0},
       64,
       SIZE_MAX,
       true,
       5,
       {{1, 0, 0}, {2, 0, 0}}},
      {"pen-up arc, then a line from its end",
       {10, 0, 0, 1, 1, 10, 0},
       64,
       SIZE_MAX,
       true,
       3,
       {arc_end, {arc_end.x + 10, arc_end.y, 0}}},
      {"pen-down arc of 64 steps",
       {1, 0, 0, 10, 0, 0, 1},
       256,
       SIZE_MAX,
       true,
       66,
       {on_circle(256, kQuarterPi * 63 / 64), arc_end}},
      {"arc past the point limit", {1, 0, 0, 10, 0, 0, 1, 2, 1, 0}, 1, SIZE_MAX, true, 4, {}},
      {"full points end the run",
       {1, 1, 0, 10, 0, 0, 1, 1, 1, 0},
       2,
       SIZE_MAX,
       true,
       1,
       {{0, 0, 0}, {1, 0, 0}}},
      {"cut after two steps", {1, 1, 0, 1, 1, 0, 1, 1, 0}, 64, 2, false, 2, {{1, 0, 0}, {2, 0, 0}}},
      {"cut inside a list",
       {1, 0, 0, 9, 1, 0, 1, 0, 0, 0},
       64,
       3,
       false,
       3,
       {{0, 0, 0}, {1, 0, 0}}},
      {"cut inside an arc",
       {1, 0, 0, 10, 0, 0, 1},
       256,
       10,
       false,
       10,
       {on_circle(256, kQuarterPi * 7 / 64), on_circle(256, kQuarterPi * 8 / 64)}},
  };
  // Counts in the table add up like this: the list is code 1, code 9, two pairs and the (0, 0)
  // pair, which makes 5; the 64-step arc is code 1, code 10 and 64 arc steps, which makes 66; a
  // budget of 10 stops that arc after 8 steps, at 8/64 of the octant.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ShapeRun run = run_shape(c.program, nullptr, c.max_points, c.steps);
    EXPECT_EQ(run.ended, c.ended);
    EXPECT_EQ(run.steps, c.taken);
    // An empty last_segment means the run made no points; otherwise only the last pair is
    // compared.
    if (c.last_segment.empty()) {
      EXPECT_TRUE(run.points.empty());
    } else {
      ASSERT_GE(run.points.size(), 2u);
      expect_points({run.points.end() - 2, run.points.end()}, c.last_segment);
    }
  }
}

// Glyph 1 is a line; glyph n copies glyph n - 1 twice, doubling it.
std::vector<testsupport::FontGlyph> doubling_glyphs(std::uint16_t count) {
  // Glyph n then holds 2^n points; glyph 3 copies glyph 2's four points twice to get eight.
  std::vector<testsupport::FontGlyph> glyphs{{1, {1, 1, 0}}};
  for (std::uint16_t code = 2; code <= count; ++code) {
    const auto previous = static_cast<std::uint8_t>(code - 1);
    // Code 7 is followed by the copied glyph's code as a little-endian word.
    glyphs.push_back({code, {7, previous, 0, 7, previous, 0}});
  }
  return glyphs;
}

TEST(ShapeCodes, SubshapesCopyEarlierGlyphsAtTheCurrentPoint) {
  const Bytes image = testsupport::font_image({
      {1, {7, 2, 0}},  // glyph 2 comes later: nothing to copy yet
      {2, {1, 10, 0}},
      {3, {2, 5, 5, 7, 2, 0}},
      {4, {1, 1, 0, 7, 2, 0}},
  });
  cad::ShxFont font;
  ASSERT_TRUE(cad::ShxFont::parse(image.data(), image.size(), font));
  ASSERT_EQ(font.glyphs.size(), 4u);
  EXPECT_TRUE(font.glyphs.at(1).points.empty());
  // Glyph 3 moves with the pen up to (5, 5) before the copy, so glyph 2's line is drawn from
  // there; glyph 4 draws its own line first, so its copy starts at (1, 0).
  expect_points(font.glyphs.at(3).points, {{5, 5, 0}, {15, 5, 0}});
  EXPECT_EQ(font.glyphs.at(3).segment_markers, (std::vector<std::uint8_t>{0, 0}));
  expect_points(font.glyphs.at(4).points, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {11, 0, 0}});
  EXPECT_EQ(font.glyphs.at(4).segment_markers, (std::vector<std::uint8_t>{0, 1, 1}));
}

TEST(ShapeCodes, NestedSubshapesStopAtThePointLimits) {
  const Bytes image = testsupport::font_image(doubling_glyphs(20));
  cad::ShxFont font;
  ASSERT_TRUE(cad::ShxFont::parse(image.data(), image.size(), font));
  for (std::uint16_t code = 2; code <= 20; ++code) {
    SCOPED_TRACE(code);
    const cad::ShxGlyph& glyph = font.glyphs.at(code);
    // 2 << (code - 1) equals 2^code: code 2 gives 4 and code 20 gives 1,048,576 before std::min
    // applies the cap.
    const std::size_t doubled = std::size_t{2} << (code - 1);
    EXPECT_EQ(glyph.points.size(), std::min(doubled, cad::kMaxGlyphPoints));
    EXPECT_EQ(glyph.segment_markers.size(), glyph.points.size());
  }
  // A direct run with a small limit keeps points in pairs with their markers.
  const ShapeRun run = run_shape({1, 1, 0, 9, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0}, nullptr, 5);
  // A third pair would need points 5 and 6, past the limit of 5, so the run keeps 4 points and 2
  // markers and never stores an unpaired point.
  EXPECT_EQ(run.points.size(), 4u);
  EXPECT_EQ(run.markers.size(), 2u);
}

TEST(ShapeCodes, AllGlyphsOfAFontShareOnePointLimit) {
  std::vector<testsupport::FontGlyph> glyphs = doubling_glyphs(17);  // 17 holds the glyph limit
  for (std::uint16_t code = 100; code < 180; ++code) glyphs.push_back({code, {7, 17, 0}});
  const Bytes image = testsupport::font_image(glyphs);
  cad::ShxFont font;
  ASSERT_TRUE(cad::ShxFont::parse(image.data(), image.size(), font));
  std::size_t total = 0;
  for (const auto& [code, glyph] : font.glyphs) total += glyph.points.size();
  // The sum over all glyphs must equal the font limit exactly, so later glyphs get only what
  // earlier ones left.
  EXPECT_EQ(total, cad::kMaxFontPoints);
}

}  // namespace
