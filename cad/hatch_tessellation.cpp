#include "cad/hatch_tessellation.h"

#include <cmath>

namespace cad {

namespace {

// 2π rounded to float32, the period of edge angles.
constexpr double kTurn = 6.2831854820251465;
constexpr double kMinSteps = 4;
constexpr double kMaxSteps = 360;
constexpr double kMinBulge = 1e-9;

// The angle in [0, kTurn].
double reduced(double angle) {
  const double r = std::fmod(angle, kTurn);
  return r < 0.0 ? r + kTurn : r;
}

// Appends the points from parameter `from` over `sweep` (signed), both ends
// included or, without `ends`, only those between them.
void append_points(const HatchEllipse& e, double from, double sweep, bool ends,
                   std::vector<Point3f>& out) {
  if (!std::isfinite(from) || !std::isfinite(sweep)) return;
  const double steps = std::ceil(std::fabs(sweep) * 32.0 / kTurn);
  const int n = static_cast<int>(steps > kMinSteps ? std::fmin(steps, kMaxSteps) : kMinSteps);
  const double minor_x = -e.major_y * e.ratio;
  const double minor_y = e.major_x * e.ratio;
  const int skipped = ends ? 0 : 1;
  for (int i = skipped; i <= n - skipped; ++i) {
    const double t = from + i * sweep / n;
    const double c = std::cos(t);
    const double s = std::sin(t);
    out.push_back({static_cast<float>(c * e.major_x + s * minor_x + e.center_x),
                   static_cast<float>(c * e.major_y + s * minor_y + e.center_y), 0.0f});
  }
}

}  // namespace

void tessellate_hatch_ellipse(const HatchEllipse& ellipse, std::vector<Point3f>& points) {
  const double from = reduced(ellipse.start);
  double sweep = reduced(ellipse.end) - from;
  if (sweep < 0.0) sweep += kTurn;
  append_points(ellipse, from, sweep, true, points);
}

void tessellate_hatch_arc(double center_x, double center_y, double radius, double start, double end,
                          std::vector<Point3f>& points) {
  if (!(radius > 0.0)) return;
  tessellate_hatch_ellipse({center_x, center_y, radius, 0.0, 1.0, start, end}, points);
}

void tessellate_hatch_bulge(const Point3f& a, const Point3f& b, double bulge,
                            std::vector<Point3f>& points) {
  if (!std::isfinite(bulge) || std::fabs(bulge) < kMinBulge) return;
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  const double chord = std::hypot(dx, dy);
  if (!(chord > 0.0)) return;
  // Included angle, signed; the centre lies off the chord's midpoint along
  // its left normal by half the chord over tan of half that angle.
  const double angle = 4.0 * std::atan(bulge);
  const double offset = 0.5 / std::tan(angle / 2.0);
  const double cx = a.x + dx / 2.0 - dy * offset;
  const double cy = a.y + dy / 2.0 + dx * offset;
  const double radius = chord / (2.0 * std::fabs(std::sin(angle / 2.0)));
  // The arc's ends are a and b themselves.
  append_points({cx, cy, radius, 0.0, 1.0, 0.0, 0.0}, std::atan2(a.y - cy, a.x - cx), angle, false,
                points);
}

}  // namespace cad
