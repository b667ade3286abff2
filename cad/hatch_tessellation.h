#pragma once

#include <vector>

#include "cad/point3f.h"

namespace cad {

// An arc of an ellipse in the XY plane: the point at parameter t is
// center + cos t * major + sin t * ratio * (major turned a quarter turn
// counter-clockwise), for t from start to end counter-clockwise.
struct HatchEllipse {
  double center_x = 0.0;
  double center_y = 0.0;
  double major_x = 0.0;
  double major_y = 0.0;
  double ratio = 1.0;
  double start = 0.0;
  double end = 0.0;
};

// Appends the points of the counter-clockwise circular arc from `start` to
// `end`, both ends included: 32 steps per turn, at least 4 and at most 360.
// Nothing for a radius that is not positive.
void tessellate_hatch_arc(double center_x, double center_y, double radius, double start, double end,
                          std::vector<Point3f>& points);

// The same for an elliptic arc.
void tessellate_hatch_ellipse(const HatchEllipse& ellipse, std::vector<Point3f>& points);

// Appends the points strictly between a and b on the arc of the bulge
// (tan of a quarter of the included angle, positive counter-clockwise).
void tessellate_hatch_bulge(const Point3f& a, const Point3f& b, double bulge,
                            std::vector<Point3f>& points);

}  // namespace cad
