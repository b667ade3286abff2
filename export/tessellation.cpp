#include "export/tessellation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "export/float32_narrowing.h"

namespace dwg {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFiveDegrees = 0.08726646259971647;
constexpr double kMinBulge = 1e-7;
// Angles are stored as float: 2 pi rounds to 2 pi + 1.7e-7, which must still
// read as a full turn.
constexpr double kMinSweep = 1e-5;
constexpr double kDegenerate = 1e-9;
constexpr int kMaxSteps = 720;

// A circle whose points are narrowed to float32.
struct FloatCircle {
  FloatCircle(double center_x, double center_y, double radius)
      : cx(center_x),
        cy(center_y),
        r(radius),
        within_float_range(std::fabs(cx) + r < kFloat32Overflow &&
                           std::fabs(cy) + r < kFloat32Overflow) {}

  double cx, cy, r;
  // No coordinate exceeds |center| + r: every one narrows as a plain cast.
  bool within_float_range;
};

float narrow_on(const FloatCircle& circle, double value) {
  return circle.within_float_range ? static_cast<float>(value) : narrow_to_float32(value);
}

// The point at the angle whose cosine and sine are given.
cad::Point3f point_at(const FloatCircle& circle, double cos_t, double sin_t, float z) {
  return {narrow_on(circle, cos_t * circle.r + circle.cx),
          narrow_on(circle, sin_t * circle.r + circle.cy), z};
}

cad::Point3f point_on_circle(const FloatCircle& circle, double angle, float z) {
  return point_at(circle, std::cos(angle), std::sin(angle), z);
}

struct UnitPoint {
  double cos;
  double sin;
};

// cos and sin of i * 2 pi / 72, the angles of every circle's ring.
const std::array<UnitPoint, kCirclePoints>& unit_circle() {
  static const std::array<UnitPoint, kCirclePoints> points = [] {
    std::array<UnitPoint, kCirclePoints> unit{};
    for (int i = 0; i < static_cast<int>(kCirclePoints); ++i) {
      const double angle = i * kTwoPi / static_cast<int>(kCirclePoints);
      unit[static_cast<std::size_t>(i)] = {std::cos(angle), std::sin(angle)};
    }
    return unit;
  }();
  return points;
}

// Steps of at most 5 degrees over |sweep|, within [minimum, maximum]; a
// non-finite sweep takes the minimum (its points are non-finite anyway).
int step_count(double sweep, int minimum, int maximum) {
  const double steps = std::ceil(std::fabs(sweep) / kFiveDegrees);
  if (!(steps >= minimum)) return minimum;
  return steps > maximum ? maximum : static_cast<int>(steps);
}

// The arc a bulged segment from a to b is drawn as; none for a bulge too
// small or not finite, and for a segment too short or too flat.
struct BulgeArc {
  double cx, cy, r, a0, sweep;
  int steps;
};

std::optional<BulgeArc> bulge_arc(const cad::Point3f& a, const cad::Point3f& b, double bulge) {
  if (!std::isfinite(bulge) || std::fabs(bulge) < kMinBulge) return std::nullopt;
  const double q = std::atan(bulge);
  const double chord = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  const double t = std::tan(2.0 * q);
  if (chord < kDegenerate || std::fabs(t) < kDegenerate) return std::nullopt;
  const double l = chord / (2.0 * t);
  const double cx =
      (static_cast<double>(a.x) + b.x) / 2.0 - (static_cast<double>(b.y) - a.y) * l / chord;
  const double cy =
      (static_cast<double>(b.x) - a.x) * l / chord + (static_cast<double>(a.y) + b.y) / 2.0;
  const double sweep = 4.0 * q;
  return BulgeArc{cx,
                  cy,
                  std::hypot(a.x - cx, a.y - cy),
                  std::atan2(a.y - cy, a.x - cx),
                  sweep,
                  step_count(sweep, 2, kMaxSteps)};
}

// Calls `visit` with each vertex of the polyline and the bulge arc that
// follows it, if any.
template <typename Visit>
void for_each_segment(std::span<const cad::Point3f> vertices, const std::vector<float>& bulges,
                      bool closed, Visit visit) {
  const std::size_t n = vertices.size();
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const double bulge = i < bulges.size() ? bulges[i] : 0.0;
    visit(vertices[i], bulge_arc(vertices[i], vertices[(i + 1) % n], bulge));
  }
}

// The sweep of an arc: counter-clockwise from start to end, a full turn for
// equal angles.
double arc_sweep(const cad::ArcGeometry& arc) {
  double sweep = std::fmod(static_cast<double>(arc.end_angle) - arc.start_angle + kTwoPi, kTwoPi);
  // Angles are stored as read, so the difference may lie below -2 pi.
  if (sweep < 0.0) sweep += kTwoPi;
  return sweep < kMinSweep ? kTwoPi : sweep;
}

}  // namespace

std::span<const cad::Point3f> polyline_vertices(const cad::PolylineGeometry& polyline,
                                                const std::vector<cad::Point3f>& pool) {
  const std::int64_t first = polyline.first_point;
  const std::int64_t count = polyline.point_count;
  if (first < 0 || count < 0 || first + count > static_cast<std::int64_t>(pool.size())) return {};
  return {pool.data() + first, static_cast<std::size_t>(count)};
}

bool SpanPoints::next(std::vector<cad::Point3f>& chunk) {
  const std::size_t count = std::min(kChunkPoints, points_.size() - at_);
  chunk.assign(points_.begin() + static_cast<std::ptrdiff_t>(at_),
               points_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
  at_ += count;
  return count > 0;
}

PolylinePoints::PolylinePoints(std::span<const cad::Point3f> vertices,
                               std::span<const float> bulges, bool closed)
    : vertices_(vertices),
      bulges_(bulges),
      closed_(closed),
      segments_(vertices.empty() ? 0
                : closed         ? vertices.size()
                                 : vertices.size() - 1) {
  restart();
}

void PolylinePoints::restart() {
  enter(0);
  end_done_ = closed_ || vertices_.empty();
}

void PolylinePoints::enter(std::size_t segment) {
  segment_ = segment;
  step_ = 0;
  steps_ = 1;
  if (segment >= segments_) return;
  const double bulge = segment < bulges_.size() ? bulges_[segment] : 0.0;
  const std::optional<BulgeArc> arc =
      bulge_arc(vertices_[segment], vertices_[(segment + 1) % vertices_.size()], bulge);
  if (!arc) return;
  cx_ = arc->cx;
  cy_ = arc->cy;
  r_ = arc->r;
  a0_ = arc->a0;
  sweep_ = arc->sweep;
  steps_ = arc->steps;
}

bool PolylinePoints::next(std::vector<cad::Point3f>& chunk) {
  chunk.clear();
  while (chunk.size() < kChunkPoints && segment_ < segments_) {
    const cad::Point3f& vertex = vertices_[segment_];
    chunk.push_back(step_ == 0 ? vertex
                               : point_on_circle(FloatCircle(cx_, cy_, r_),
                                                 a0_ + step_ * sweep_ / steps_, vertex.z));
    if (++step_ == steps_) enter(segment_ + 1);
  }
  if (chunk.size() < kChunkPoints && !end_done_) {
    chunk.push_back(vertices_.back());
    end_done_ = true;
  }
  return !chunk.empty();
}

std::vector<cad::Point3f> expand_bulges(std::span<const cad::Point3f> vertices,
                                        const std::vector<float>& bulges, bool closed) {
  PolylinePoints source(vertices, bulges, closed);
  std::vector<cad::Point3f> out;
  std::vector<cad::Point3f> chunk;
  while (source.next(chunk)) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

std::size_t expanded_point_count(std::span<const cad::Point3f> vertices,
                                 const std::vector<float>& bulges, bool closed) {
  if (vertices.empty()) return 0;
  if (bulges.empty()) return vertices.size();
  std::size_t count = closed ? 0 : 1;
  for_each_segment(vertices, bulges, closed,
                   [&](const cad::Point3f&, const std::optional<BulgeArc>& arc) {
                     count += arc ? static_cast<std::size_t>(arc->steps) : 1;
                   });
  return count;
}

CircleRing circle_points(const cad::Point3f& center, float radius) {
  const std::array<UnitPoint, kCirclePoints>& unit = unit_circle();
  const FloatCircle circle(center.x, center.y, radius);
  CircleRing out;
  for (std::size_t i = 0; i < kCirclePoints; ++i) {
    out[i] = point_at(circle, unit[i].cos, unit[i].sin, 0.0f);
  }
  return out;
}

std::size_t arc_point_count(const cad::ArcGeometry& arc) {
  return static_cast<std::size_t>(step_count(arc_sweep(arc), 2, kMaxSteps)) + 1;
}

std::vector<cad::Point3f> arc_points(const cad::ArcGeometry& arc) {
  const double start = arc.start_angle;
  const double sweep = arc_sweep(arc);
  const int n = step_count(sweep, 2, kMaxSteps);
  const FloatCircle circle(arc.center.x, arc.center.y, arc.radius);
  std::vector<cad::Point3f> out(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    out[static_cast<std::size_t>(i)] = point_on_circle(circle, i * sweep / n + start, 0.0f);
  }
  return out;
}

}  // namespace dwg
