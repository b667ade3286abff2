/*
 * Checks the geometry helpers the entity decoders use: clamping doubles to float, spotting the
 * default extrusion, building the arbitrary-axis object frame, and the bounding boxes of lines,
 * circles, arcs, solids, splines, inserts and text. Each test calls a helper directly with fixed
 * inputs and compares results within a tolerance.
 */
#include "dwg/entities/geometry_helpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using cad::Point3f;

// Radians per degree in float, for building arc angles.
constexpr float kDegree = 3.14159265358979f / 180.0f;

void expect_point(const Point3f& actual, const Point3f& expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(GeometryHelpers, ClampToFloat) {
  // Finite values outside float range clamp to ±FLT_MAX, but NaN and infinity both become 0.
  EXPECT_EQ(dwg::clamp_to_float(1e39), FLT_MAX);
  EXPECT_EQ(dwg::clamp_to_float(-1e39), -FLT_MAX);
  EXPECT_EQ(dwg::clamp_to_float(std::numeric_limits<double>::quiet_NaN()), 0.0f);
  EXPECT_EQ(dwg::clamp_to_float(std::numeric_limits<double>::infinity()), 0.0f);
  EXPECT_EQ(dwg::clamp_to_float(0.1), 0.1f);
}

TEST(GeometryHelpers, DefaultExtrusion) {
  EXPECT_TRUE(dwg::is_default_extrusion(0, 0, 1));
  // Deviations of 1e-10 still count as the default extrusion, while 1e-8 does not.
  EXPECT_TRUE(dwg::is_default_extrusion(1e-10, -1e-10, 1 + 1e-10));
  EXPECT_FALSE(dwg::is_default_extrusion(0, 0, -1));
  EXPECT_FALSE(dwg::is_default_extrusion(1e-8, 0, 1));
}

TEST(GeometryHelpers, ArbitraryAxisFrames) {
  struct Case {
    double x, y, z;
    Point3f ax, ay, az;
  };
  const float s = 1.0f / std::sqrt(2.0f);
  // (0, 0, -1) mirrors x; a zero vector falls back to the identity frame; (0, 0, 5) is normalised
  // to it. For (0, 1, 1), ax = (0, 0, 1) × (0, s, s) = (-s, 0, 0), normalised to (-1, 0, 0).
  const Case cases[] = {
      {0, 0, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, -1, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {0, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 5, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {1, 0, 0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 1, {-1, 0, 0}, {0, -s, s}, {0, s, s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    const dwg::OcsFrame frame = dwg::ocs_from_extrusion(c.x, c.y, c.z);
    expect_point(frame.ax, c.ax);
    expect_point(frame.ay, c.ay);
    expect_point(frame.az, c.az);
  }
  const dwg::OcsFrame mirrored = dwg::ocs_from_extrusion(0, 0, -1);
  expect_point(dwg::ocs_transform(3, 4, 5, mirrored), {-3, 4, -5});
  // With the flag false, x and y pass through untouched but z is still clamped to FLT_MAX.
  expect_point(dwg::map_ocs_point(false, mirrored, 3, 4, 1e39), {3, 4, FLT_MAX});
  expect_point(dwg::map_ocs_point(true, mirrored, 3, 4, 5), {-3, 4, -5});
}

TEST(GeometryHelpers, LineAndPointBoxes) {
  const cad::BoundingBox line = dwg::line_bounds({{3, -1, 0}, {1, 2, 4}});
  expect_point(line.min, {1, -1, 0});
  expect_point(line.max, {3, 2, 4});
  // With an endpoint at 2e9, the box keeps only the other endpoint.
  const cad::BoundingBox far = dwg::line_bounds({{3, 1, 0}, {2e9f, 2, 0}});
  expect_point(far.min, {3, 1, 0});
  expect_point(far.max, {3, 1, 0});
  // Centre ± radius in x and y; z stays at the centre's.
  const cad::BoundingBox circle = dwg::circle_bounds({1, 2, 3}, 2);
  expect_point(circle.min, {-1, 0, 3});
  expect_point(circle.max, {3, 4, 3});
}

struct ArcCase {
  const char* name;
  float start_degrees;
  float end_degrees;
  Point3f min;
  Point3f max;
};

TEST(GeometryHelpers, ArcBoxes) {
  const float c = std::cos(10 * kDegree);
  const float s = std::sin(10 * kDegree);
  // Across angle 0, 350° to 10° reaches x = 1; start equal to end is taken as a full circle.
  const ArcCase cases[] = {
      {"across angle 0", 350, 10, {c, -s, 0}, {1, s, 0}},
      {"inside one quadrant", 10, 80, {s, s, 0}, {c, c, 0}},
      {"three quadrants", 0, 270, {-1, -1, 0}, {1, 1, 0}},
      {"negative angles", -90, 0, {0, -1, 0}, {1, 0, 0}},
      {"a whole turn", 0, 360, {-1, -1, 0}, {1, 1, 0}},
      {"a whole turn from 90", 90, 450, {-1, -1, 0}, {1, 1, 0}},
      {"start equals end draws a whole turn", 45, 45, {-1, -1, 0}, {1, 1, 0}},
  };
  for (const ArcCase& a : cases) {
    SCOPED_TRACE(a.name);
    cad::ArcGeometry arc;
    arc.radius = 1;
    arc.start_angle = a.start_degrees * kDegree;
    arc.end_angle = a.end_degrees * kDegree;
    const cad::BoundingBox box = dwg::arc_bounds(arc);
    expect_point(box.min, a.min, 1e-5f);
    expect_point(box.max, a.max, 1e-5f);
  }
}

TEST(GeometryHelpers, CornerAndPointListBoxes) {
  cad::SolidGeometry solid;
  solid.corners = {Point3f{0, 0, 0}, Point3f{2, 0, 0}, Point3f{2, 3, 1}, Point3f{9, 9, 9}};
  // corner_count limits the box to the first three corners, so (9, 9, 9) is ignored.
  solid.corner_count = 3;
  cad::BoundingBox box = dwg::solid_bounds(solid);
  expect_point(box.min, {0, 0, 0});
  expect_point(box.max, {2, 3, 1});

  cad::SplineGeometry spline;
  // Both control and fit points widen the box.
  spline.control_points = {{1, 1, 0}, {5, -2, 0}};
  spline.fit_points = {{-3, 0, 2}};
  box = dwg::spline_bounds(spline);
  expect_point(box.min, {-3, -2, 0});
  expect_point(box.max, {5, 1, 2});
}

TEST(GeometryHelpers, InsertBoxes) {
  cad::InsertGeometry insert;
  insert.insertion = {10, 20, 0};
  insert.columns = 3;
  insert.rows = 2;
  insert.column_spacing = 5;
  insert.row_spacing = 7;
  // Grid extent: 10 + (3 − 1)·5 = 20 and 20 + (2 − 1)·7 = 27; a single cell leaves only the
  // insertion point.
  cad::BoundingBox box = dwg::insert_bounds(insert);
  expect_point(box.min, {10, 20, 0});
  expect_point(box.max, {20, 27, 0});
  insert.columns = 1;
  insert.rows = 1;
  box = dwg::insert_bounds(insert);
  expect_point(box.min, {10, 20, 0});
  expect_point(box.max, {10, 20, 0});
}

TEST(GeometryHelpers, TextBoxes) {
  cad::TextGeometry text;
  text.text = "ABC";
  text.height = 2;
  // "ABC" at height 2 is 3.6 wide and spans y from −1 to 1.
  cad::BoundingBox box = dwg::text_bounds(text);
  expect_point(box.min, {0, -1, 0});
  expect_point(box.max, {3.6f, 1, 0});
  // A quarter turn swaps the extents into y.
  text.rotation = 1.5707964f;
  box = dwg::text_bounds(text);
  expect_point(box.min, {-1, 0, 0}, 1e-5f);
  expect_point(box.max, {1, 3.6f, 0}, 1e-5f);
  text.rotation = 0;
  // A rectangle width replaces the width from the character count, giving max x 10.
  text.rect_width = 10;
  box = dwg::text_bounds(text);
  expect_point(box.max, {10, 1, 0});
}

}  // namespace
