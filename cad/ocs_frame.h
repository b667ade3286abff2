#pragma once

#include "cad/point3f.h"

namespace cad {

// The object coordinate system of an extrusion direction: X axis, Y axis and
// the normalised extrusion, each a unit vector or zero.
struct OcsFrame {
  Point3f ax{1.0f, 0.0f, 0.0f};
  Point3f ay{0.0f, 1.0f, 0.0f};
  Point3f az{0.0f, 0.0f, 1.0f};
};

// An object-coordinate point in world coordinates.
inline Point3f ocs_transform(double x, double y, double z, const OcsFrame& frame) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  const float fz = static_cast<float>(z);
  return {(fx * frame.ax.x + fy * frame.ay.x) + fz * frame.az.x,
          (fx * frame.ax.y + fy * frame.ay.y) + fz * frame.az.y,
          (fx * frame.ax.z + fy * frame.ay.z) + fz * frame.az.z};
}

}  // namespace cad
