#pragma once

#include <cstddef>
#include <vector>

#include "cad/geometry.h"

namespace cad {

// The values of one edge of the kind in HatchLoop::values.
std::size_t hatch_edge_values(HatchEdgeKind kind);

// The values of one vertex of a polyline path.
std::size_t hatch_vertex_values(bool bulges);

// Appends the ring of the loop in world coordinates: its edges' points (arcs
// and bulges tessellated) without repeated neighbours, nothing when fewer than
// three are left. Returns the number of points appended.
std::size_t append_hatch_ring(const HatchGeometry& hatch, const HatchLoop& loop,
                              std::vector<Point3f>& ring);

}  // namespace cad
