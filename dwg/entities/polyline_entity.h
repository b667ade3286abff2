#pragma once

#include <vector>

#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "cad/point3f.h"

namespace dwg {

// What a polyline keeps beside its vertices.
struct PolylineShape {
  std::vector<float> bulges;
  bool closed = false;
};

// Adds the vertices to the point pool in one run and a polyline entity of
// `kind` (polyline or lw_polyline) over them, built from the template with
// the box of its vertices.
void add_polyline_entity(cad::GeometryKind kind, const cad::Entity& tmpl, cad::EntitySink& sink,
                         const std::vector<cad::Point3f>& vertices, PolylineShape shape);

}  // namespace dwg
