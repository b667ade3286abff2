#pragma once

#include <vector>

#include "cad/entity.h"
#include "cad/point3f.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

// The classic 2D polyline being assembled between its POLYLINE_2D and SEQEND.
struct PendingPolyline2D {
  bool active = false;
  bool closed = false;
  cad::Entity tmpl;  // the POLYLINE_2D's template; its geometry is not used
  std::vector<cad::Point3f> vertices;
  std::vector<float> bulges;
  bool has_ocs = false;
  OcsFrame ocs;
};

}  // namespace dwg
