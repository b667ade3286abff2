#pragma once

#include <cfloat>

#include "cad/point3f.h"

namespace cad {

// Axis-aligned float box; empty while min.x > max.x.
struct BoundingBox {
  Point3f min{FLT_MAX, FLT_MAX, FLT_MAX};
  Point3f max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

  bool empty() const { return min.x > max.x; }

  // Grows the box by p; a point with a coordinate of magnitude 1e9 or more
  // leaves it unchanged, and a NaN coordinate moves neither bound of its axis.
  void expand(const Point3f& p);
};

}  // namespace cad
