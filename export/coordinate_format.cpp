#include "export/coordinate_format.h"

#include <cmath>
#include <stdexcept>

#include "export/float32_narrowing.h"
#include "export/number_format.h"

namespace dwg {

namespace {

float checked_coordinate(double value) {
  const float narrowed = narrow_to_float32(value);
  if (!std::isfinite(narrowed)) throw std::runtime_error("Invalid CAD coordinate");
  return narrowed;
}

void append_point(std::string& out, const cad::Point3f& p, const AffineTransform& xf) {
  const float x = checked_coordinate(xf.m0 * p.x + xf.m2 * p.y + xf.m4);
  const float y = checked_coordinate(xf.m1 * p.x + xf.m3 * p.y + xf.m5);
  out += '[';
  append_coordinate_number(out, x);
  out += ',';
  append_coordinate_number(out, y);
  out += ']';
}

}  // namespace

std::string format_point(const cad::Point3f& point, const AffineTransform& transform) {
  std::string out;
  append_point(out, point, transform);
  return out;
}

std::string format_coordinates(std::span<const cad::Point3f> points,
                               const AffineTransform& transform, bool closed) {
  std::string out = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ',';
    append_point(out, points[i], transform);
  }
  // Exact comparison; a NaN makes the points differ.
  if (closed && !points.empty() && !(points.front() == points.back())) {
    out += ',';
    append_point(out, points.front(), transform);
  }
  out += ']';
  return out;
}

}  // namespace dwg
