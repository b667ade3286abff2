#pragma once

#include <vector>

#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "cad/point3f.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

// The classic polyline (2D or 3D) being assembled from its header, its
// vertices and its SEQEND.
struct PendingPolyline2D {
  bool active = false;
  bool closed = false;
  bool ended = false;  // its SEQEND came before its vertices, which follow it
  cad::Entity tmpl;    // the POLYLINE_2D's template; its geometry is not used
  std::vector<cad::Point3f> vertices;
  std::vector<float> bulges;
  bool has_ocs = false;
  OcsFrame ocs;
};

// Adds the polyline when it holds two or more vertices, and resets the record.
void finish_pending_polyline(PendingPolyline2D& pending, cad::EntitySink& sink);

// True when the pending polyline is ended and an object of this type does
// not continue it: the caller then finishes it first.
bool ends_pending_polyline(const PendingPolyline2D& pending, std::int32_t type);

}  // namespace dwg
