/*
 * Grows a box axis by axis, skipping points beyond the coordinate limit.
 */
#include "cad/bounding_box.h"

#include <cmath>

namespace cad {

namespace {

constexpr float kCoordinateLimit = 1e9f;

void grow(float value, float& low, float& high) {
  // Two separate tests, not else-if: in an empty box (min FLT_MAX, max -FLT_MAX) the first point
  // must set both bounds.
  if (low > value) low = value;
  if (value > high) high = value;
}

}  // namespace

void BoundingBox::expand(const Point3f& p) {
  if (std::fabs(p.x) >= kCoordinateLimit || std::fabs(p.y) >= kCoordinateLimit ||
      std::fabs(p.z) >= kCoordinateLimit) {
    return;
  }
  grow(p.x, min.x, max.x);
  grow(p.y, min.y, max.y);
  grow(p.z, min.z, max.z);
}

}  // namespace cad
