/*
 * Geometry helpers shared by the entity decoders. They convert file doubles to floats, build an
 * object coordinate frame from an extrusion vector and map points and angles through it. They also
 * compute axis-aligned bounds for lines, circles, arcs, solids, splines, inserts and text.
 * OcsPlacement decides once per entity whether the extrusion differs from the default and then
 * routes points through ocs_transform. frame_parallelogram builds a four-corner solid from an
 * origin and two edge vectors.
 */
#include "dwg/entities/geometry_helpers.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace dwg {

namespace {

// Upper limit on each edge length accepted by frame_parallelogram.
constexpr float kMaxFrameSide = 1e6f;

cad::Point3f cross(const cad::Point3f& a, const cad::Point3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

cad::Point3f normalized(const cad::Point3f& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The negated test also catches a NaN length; both cases return the zero vector.
  if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

// The angle reduced into [0, 2π).
float reduce_angle(float angle) {
  // Example: -π/2 stays -π/2 after fmod, then becomes 3π/2 after adding 2π.
  float reduced = std::fmod(angle, kFloatTwoPi);
  if (reduced < 0.0f) reduced += kFloatTwoPi;
  return reduced;
}

bool arc_covers(float start, float end, float angle) {
  // When start is greater than end the arc wraps past 0. Example: start 5.5, end 0.5 covers angle
  // 0.
  if (start <= end) return start <= angle && end >= angle;
  return start <= angle || end >= angle;
}

// True when the arc ends where it starts, within the rounding of float angles:
// it is drawn as a whole turn.
bool is_full_turn(const cad::ArcGeometry& arc) {
  constexpr double kTwoPiDouble = 6.283185307179586;
  constexpr double kTolerance = 1e-5;
  // The sweep is computed in double. Example: start 0, end 6.2831855f gives a sweep of about
  // 1.7e-7 after fmod, which counts as a full turn, as does start equal to end.
  double sweep = std::fmod(
      static_cast<double>(arc.end_angle) - static_cast<double>(arc.start_angle), kTwoPiDouble);
  if (sweep < 0.0) sweep += kTwoPiDouble;
  return sweep < kTolerance || sweep > kTwoPiDouble - kTolerance;
}

}  // namespace

float clamp_to_float(double value) {
  // Non-finite values become 0; finite values beyond float range saturate at ±FLT_MAX.
  if (!std::isfinite(value)) return 0.0f;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

bool is_default_extrusion(double x, double y, double z) {
  // Each component must be within 1e-9 of (0,0,1).
  return std::fabs(x) < 1e-9 && std::fabs(y) < 1e-9 && std::fabs(z - 1.0) < 1e-9;
}

OcsFrame ocs_from_extrusion(double x, double y, double z) {
  OcsFrame frame;
  const double length = std::sqrt(x * x + y * y + z * z);
  // A zero-length or non-finite extrusion leaves frame.az at its default.
  if (std::isfinite(length) && length > 1e-12) {
    frame.az = {static_cast<float>(x / length), static_cast<float>(y / length),
                static_cast<float>(z / length)};
  }
  // This is the arbitrary axis rule: when both |x| and |y| of the normal are below 1/64, the X
  // axis is world Y × normal, otherwise world Z × normal. Y is then normal × X.
  constexpr float kArbitraryAxisLimit = 1.0f / 64.0f;
  const bool near_pole =
      std::fabs(frame.az.x) < kArbitraryAxisLimit && std::fabs(frame.az.y) < kArbitraryAxisLimit;
  const cad::Point3f world_axis =
      near_pole ? cad::Point3f{0.0f, 1.0f, 0.0f} : cad::Point3f{0.0f, 0.0f, 1.0f};
  frame.ax = normalized(cross(world_axis, frame.az));
  frame.ay = normalized(cross(frame.az, frame.ax));
  return frame;
}

cad::Point3f map_ocs_point(bool use_ocs, const OcsFrame& frame, double x, double y, double z) {
  if (use_ocs) return ocs_transform(x, y, z, frame);
  // With the default extrusion, points are only clamped to float and not transformed.
  return {clamp_to_float(x), clamp_to_float(y), clamp_to_float(z)};
}

bool is_plausible_coordinate(double value) {
  return std::isfinite(value) && std::fabs(value) < kCoordinateLimit;
}

cad::Point3f clamp_point(const Vec3d& p) {
  return {clamp_to_float(p.x), clamp_to_float(p.y), clamp_to_float(p.z)};
}

cad::Point3f plain_point(const Vec3d& p) {
  // Unlike clamp_point this is a plain cast with no clamping.
  return plain_point(p.x, p.y, p.z);
}

cad::Point3f plain_point(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

bool is_finite(const Vec2d& v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

bool is_finite(const Vec3d& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The frame is built only when use_ocs is true; otherwise it is a default OcsFrame.
OcsPlacement::OcsPlacement(const Vec3d& extrusion)
    : use_ocs(!is_default_extrusion(extrusion.x, extrusion.y, extrusion.z)),
      frame(use_ocs ? ocs_from_extrusion(extrusion.x, extrusion.y, extrusion.z) : OcsFrame{}) {}

float OcsPlacement::world_angle(double angle) const {
  // The unit direction of the OCS angle is mapped through the frame. Its atan2 gives the world XY
  // angle in [-π, π].
  const cad::Point3f d = ocs_transform(std::cos(angle), std::sin(angle), 0.0, frame);
  return std::atan2(d.y, d.x);
}

cad::Entity make_multileader_entity(const cad::Entity& common, cad::MultiLeaderGeometry&& payload) {
  cad::Entity entity = common;
  entity.set_geometry<cad::GeometryKind::multileader>(std::move(payload));
  return entity;
}

cad::BoundingBox line_bounds(const cad::LineGeometry& line) {
  // The box starts as the start point alone and grows to include the end.
  cad::BoundingBox box{line.start, line.start};
  box.expand(line.end);
  return box;
}

cad::BoundingBox circle_bounds(const cad::Point3f& center, float radius) {
  // The box is flat, at the centre's z.
  return {{center.x - radius, center.y - radius, center.z},
          {center.x + radius, center.y + radius, center.z}};
}

cad::BoundingBox arc_bounds(const cad::ArcGeometry& arc) {
  const cad::Point3f& c = arc.center;
  const float r = arc.radius;
  // A full turn uses the circle bounds; the endpoints alone would give a degenerate box.
  if (is_full_turn(arc)) return circle_bounds(c, r);
  const float start = reduce_angle(arc.start_angle);
  const float end = reduce_angle(arc.end_angle);
  cad::BoundingBox box;
  box.expand({c.x + r * std::cos(start), c.y + r * std::sin(start), c.z});
  box.expand({c.x + r * std::cos(end), c.y + r * std::sin(end), c.z});
  struct Quadrant {
    float angle;
    cad::Point3f extreme;
  };
  const Quadrant quadrants[] = {{0.0f, {c.x + r, c.y, c.z}},
                                {1.5707964f, {c.x, c.y + r, c.z}},
                                {3.1415927f, {c.x - r, c.y, c.z}},
                                {4.712389f, {c.x, c.y - r, c.z}}};
  // Each axis extreme the arc passes through widens the box. Example: centre 0, r 1, from 0 to π/2
  // gives (0,0) to (1,1).
  for (const Quadrant& q : quadrants) {
    if (arc_covers(start, end, q.angle)) box.expand(q.extreme);
  }
  return box;
}

cad::BoundingBox solid_bounds(const cad::SolidGeometry& solid) {
  cad::BoundingBox box;
  // At most four corners are used, and a count of 0 or less adds none.
  const int count = solid.corner_count < 4 ? solid.corner_count : 4;
  for (int i = 0; i < count; ++i) box.expand(solid.corners[static_cast<std::size_t>(i)]);
  return box;
}

cad::BoundingBox spline_bounds(const cad::SplineGeometry& spline) {
  cad::BoundingBox box;
  // Control and fit points together bound the spline; curve points between them are not sampled.
  for (const cad::Point3f& p : spline.control_points) box.expand(p);
  for (const cad::Point3f& p : spline.fit_points) box.expand(p);
  return box;
}

cad::BoundingBox insert_bounds(const cad::InsertGeometry& insert) {
  const cad::Point3f& p = insert.insertion;
  cad::BoundingBox box{p, p};
  if (insert.columns > 1 || insert.rows > 1) {
    // Only the far corner of the column and row grid is added. Example: 3 columns spaced 10 from x
    // 5 reach x 25. Block contents, scale and rotation are not included.
    box.expand({static_cast<float>(insert.columns - 1) * insert.column_spacing + p.x,
                static_cast<float>(insert.rows - 1) * insert.row_spacing + p.y, p.z});
  }
  return box;
}

cad::BoundingBox text_bounds(const cad::TextGeometry& text) {
  const cad::Point3f& p = text.insertion;
  const float half = text.height * 0.5f;
  // Without a rectangle width the width is estimated. Example: 4 bytes of text, height 2 and width
  // factor 1 give 4 × 2 × 0.6 = 4.8.
  const float width = text.rect_width > 0.0f ? text.rect_width
                                             : static_cast<float>(text.text.size()) * text.height *
                                                   text.width_factor * 0.6f;
  const float angle = text.rotation;
  // The text is taken as centred vertically on the insertion y, half its height above and half
  // below.
  if (std::fabs(angle) <= 1e-6f) return {{p.x, p.y - half, p.z}, {p.x + width, p.y + half, p.z}};
  const float cos_a = std::cos(angle);
  const float sin_a = std::sin(angle);
  // Corners are given in text-local axes, u along the baseline and v upward, then rotated by the
  // text angle.
  const float corners[4][2] = {{0.0f, -half}, {width, -half}, {width, half}, {0.0f, half}};
  cad::BoundingBox box;
  for (const auto& corner : corners) {
    const float u = corner[0];
    const float v = corner[1];
    box.expand({p.x + (u * cos_a - v * sin_a), p.y + (u * sin_a + v * cos_a), p.z});
  }
  return box;
}

bool frame_parallelogram(const Vec3d& origin, const Vec3d& u, const Vec3d& v, float min_side,
                         cad::SolidGeometry& frame) {
  // Only x and y are checked; the corners are placed at z 0.
  for (const double value : {origin.x, origin.y, u.x, u.y, v.x, v.y}) {
    if (!is_plausible_coordinate(value)) return false;
  }
  const cad::Point3f p{static_cast<float>(origin.x), static_cast<float>(origin.y), 0.0f};
  const cad::Point3f du{static_cast<float>(u.x), static_cast<float>(u.y), 0.0f};
  const cad::Point3f dv{static_cast<float>(v.x), static_cast<float>(v.y), 0.0f};
  for (const cad::Point3f& axis : {du, dv}) {
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    // Both edges must have a length between min_side and 1e6, or no frame is made.
    if (length < min_side || length > kMaxFrameSide) return false;
  }
  frame.corner_count = 4;
  // The corner order is origin, +u, +v, +u+v, not a walk around the outline.
  frame.corners = {p,
                   {p.x + du.x, p.y + du.y, 0.0f},
                   {p.x + dv.x, p.y + dv.y, 0.0f},
                   {p.x + du.x + dv.x, p.y + du.y + dv.y, 0.0f}};
  return true;
}

}  // namespace dwg
