#pragma once

#include <cstdint>
#include <vector>

#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "cad/point3f.h"

namespace dwg {

// What a polyline keeps beside its vertices; an edge set keeps pairs of
// vertices, each an edge of its own, and its skipped faces.
struct PolylineShape {
  std::vector<float> bulges;
  bool closed = false;
  bool edges = false;
  std::uint32_t skipped_faces = 0;
};

// Adds a polyline entity of `kind` (polyline or lw_polyline) over the
// `count` pool points from `first`, built from the template with their box.
void add_pool_polyline(cad::GeometryKind kind, const cad::Entity& tmpl, cad::EntitySink& sink,
                       std::uint64_t first, std::uint64_t count, PolylineShape shape);

// Adds the vertices to the point pool in one run and a polyline entity over
// them as add_pool_polyline does.
void add_polyline_entity(cad::GeometryKind kind, const cad::Entity& tmpl, cad::EntitySink& sink,
                         const std::vector<cad::Point3f>& vertices, PolylineShape shape);

}  // namespace dwg
