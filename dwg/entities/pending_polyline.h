#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "cad/point3f.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

// What the vertices of a pending run make at its end.
enum class PendingShape : std::uint8_t {
  polyline,  // a 2D or 3D polyline
  polyface,  // line edges of the faces over the vertices
  mesh,      // line edges of a rows x columns grid
};

// One face of a polyface: up to four 1-based vertex numbers, 0 when unused.
using PolyfaceFace = std::array<std::uint32_t, 4>;

// The classic polyline, polyface or mesh being assembled from its header,
// its vertex objects and its SEQEND.
struct PendingPolyline2D {
  bool active = false;
  bool closed = false;
  bool ended = false;  // its SEQEND came before its vertices, which follow it
  PendingShape shape = PendingShape::polyline;
  cad::Entity tmpl;  // the header's template; its geometry is not used
  std::vector<cad::Point3f> vertices;
  std::vector<float> bulges;
  std::vector<PolyfaceFace> faces;
  // Most vertices and faces the header announced; later ones are dropped.
  std::uint32_t vertex_limit = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t face_limit = 0;
  std::uint32_t columns = 0;  // of a mesh; its rows are vertex_limit / columns
  bool has_ocs = false;
  OcsFrame ocs;
};

// Starts the run the following vertices join, discarding one pending.
void start_pending_polyline(PendingPolyline2D& pending, const cad::Entity& tmpl, bool closed,
                            const Vec3d& extrusion);

// Adds what the pending run makes, and resets the record.
void finish_pending_polyline(PendingPolyline2D& pending, cad::EntitySink& sink);

// The line edges of a pending polyface or mesh.
void add_polyface_edges(const PendingPolyline2D& pending, cad::EntitySink& sink);
void add_mesh_edges(const PendingPolyline2D& pending, cad::EntitySink& sink);

// True for the header types that start a pending run.
bool is_polyline_header(std::int32_t type);

// True when the pending polyline is ended and an object of this type does
// not continue it: the caller then finishes it first.
bool ends_pending_polyline(const PendingPolyline2D& pending, std::int32_t type);

}  // namespace dwg
