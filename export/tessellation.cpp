#include "export/tessellation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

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

constexpr std::size_t kCirclePoints = 72;

// The point at the angle whose cosine and sine are given.
cad::Point3f point_at(double cx, double cy, double r, double cos_t, double sin_t, float z) {
  return {narrow_to_float32(cos_t * r + cx), narrow_to_float32(sin_t * r + cy), z};
}

cad::Point3f point_on_circle(double cx, double cy, double r, double angle, float z) {
  return point_at(cx, cy, r, std::cos(angle), std::sin(angle), z);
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

// The points strictly between a and b on the arc of the given bulge.
void append_bulge_arc(std::vector<cad::Point3f>& out, const cad::Point3f& a, const cad::Point3f& b,
                      double bulge) {
  const double q = std::atan(bulge);
  const double chord = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  const double t = std::tan(2.0 * q);
  if (chord < kDegenerate || std::fabs(t) < kDegenerate) return;
  const double l = chord / (2.0 * t);
  const double cx =
      (static_cast<double>(a.x) + b.x) / 2.0 - (static_cast<double>(b.y) - a.y) * l / chord;
  const double cy =
      (static_cast<double>(b.x) - a.x) * l / chord + (static_cast<double>(a.y) + b.y) / 2.0;
  const double r = std::hypot(a.x - cx, a.y - cy);
  const double a0 = std::atan2(a.y - cy, a.x - cx);
  const double sweep = 4.0 * q;
  const int m = step_count(sweep, 2, kMaxSteps);
  for (int j = 1; j < m; ++j) out.push_back(point_on_circle(cx, cy, r, a0 + j * sweep / m, a.z));
}

}  // namespace

std::vector<cad::Point3f> expand_bulges(std::span<const cad::Point3f> vertices,
                                        const std::vector<float>& bulges, bool closed) {
  std::vector<cad::Point3f> out;
  const std::size_t n = vertices.size();
  if (n == 0) return out;
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    out.push_back(vertices[i]);
    const double bulge = i < bulges.size() ? bulges[i] : 0.0;
    if (std::isfinite(bulge) && std::fabs(bulge) >= kMinBulge) {
      append_bulge_arc(out, vertices[i], vertices[(i + 1) % n], bulge);
    }
  }
  if (!closed) out.push_back(vertices[n - 1]);
  return out;
}

std::vector<cad::Point3f> circle_points(const cad::Point3f& center, float radius) {
  const std::array<UnitPoint, kCirclePoints>& unit = unit_circle();
  std::vector<cad::Point3f> out(kCirclePoints);
  for (std::size_t i = 0; i < kCirclePoints; ++i) {
    out[i] = point_at(center.x, center.y, radius, unit[i].cos, unit[i].sin, 0.0f);
  }
  return out;
}

std::vector<cad::Point3f> arc_points(const cad::ArcGeometry& arc) {
  const double start = arc.start_angle;
  double sweep = std::fmod(static_cast<double>(arc.end_angle) - start + kTwoPi, kTwoPi);
  // Angles are stored as read, so the difference may lie below -2 pi.
  if (sweep < 0.0) sweep += kTwoPi;
  if (sweep < kMinSweep) sweep = kTwoPi;
  const int n = step_count(sweep, 2, kMaxSteps);
  std::vector<cad::Point3f> out(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    out[static_cast<std::size_t>(i)] =
        point_on_circle(arc.center.x, arc.center.y, arc.radius, i * sweep / n + start, 0.0f);
  }
  return out;
}

}  // namespace dwg
