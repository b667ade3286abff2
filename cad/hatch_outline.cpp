/*
 * Turns one hatch boundary loop into a flat ring of points appended to the caller's vector after
 * whatever it already holds. append_hatch_ring chooses the polyline path or the edge path by
 * loop.polyline, and each path reads loop.values as a flat array, sliced by hatch_edge_values or
 * hatch_vertex_values. Arcs, ellipses and bulges are tessellated by the hatch_tessellation
 * functions, and clockwise edges are then mirrored in place. keep_ring next removes repeated
 * neighbours and drops rings that are too small, and only the points it keeps are carried from
 * object to world coordinates.
 */
#include "cad/hatch_outline.h"

#include <cmath>

#include "cad/hatch_tessellation.h"

namespace cad {

namespace {

// Arcs whose radius, or elliptic arcs whose major axis length, is not above this append nothing;
// the negated comparisons below also reject NaN.
constexpr double kMinRadius = 1e-12;
// Compared on float coordinates: a point within this of the last kept point in both x and y counts
// as the same point.
constexpr float kRingTolerance = 1e-9f;

// Ring points start in the z = 0 plane; any z comes only from the OCS transform in
// append_hatch_ring.
Point3f plane_point(double x, double y) {
  return {static_cast<float>(x), static_cast<float>(y), 0.0f};
}

// A clockwise edge keeps its angles in the mirrored frame: its points are
// those of the counter-clockwise arc reflected across the major axis.
void mirror_across_major_axis(const HatchEllipse& arc, std::vector<Point3f>& points,
                              std::size_t first) {
  // Callers reach this only after checking this length is above kMinRadius, so the divisions are
  // defined.
  const double length = std::hypot(arc.major_x, arc.major_y);
  const double ux = arc.major_x / length;
  const double uy = arc.major_y / length;
  for (std::size_t i = first; i < points.size(); ++i) {
    const double dx = points[i].x - arc.center_x;
    const double dy = points[i].y - arc.center_y;
    // Reflection of d across the unit axis u is 2(d·u)u − d; for centre (0,0), axis (1,0) and
    // point (0,1), along is 0 and the result is (0,−1).
    const double along = 2.0 * (dx * ux + dy * uy);
    points[i].x = static_cast<float>(arc.center_x + along * ux - dx);
    points[i].y = static_cast<float>(arc.center_y + along * uy - dy);
  }
}

void append_edge(HatchEdgeKind kind, const double* v, std::vector<Point3f>& points) {
  // Recorded before appending so that mirroring touches only this edge's points.
  const std::size_t first = points.size();
  switch (kind) {
    case HatchEdgeKind::line:
      points.push_back(plane_point(v[0], v[1]));
      points.push_back(plane_point(v[2], v[3]));
      return;
    case HatchEdgeKind::arc:
    case HatchEdgeKind::clockwise_arc:
      if (!(v[2] > kMinRadius)) return;
      tessellate_hatch_arc(v[0], v[1], v[2], v[3], v[4], points);
      if (kind == HatchEdgeKind::clockwise_arc) {
        // The circle is passed as an ellipse with major axis (radius, 0), so it is mirrored across
        // the horizontal line through its centre: the points from angle 0 to 90° become a
        // clockwise sweep from 0 to −90°.
        mirror_across_major_axis({v[0], v[1], v[2], 0.0, 1.0, v[3], v[4]}, points, first);
      }
      return;
    case HatchEdgeKind::elliptic_arc:
    case HatchEdgeKind::clockwise_elliptic_arc: {
      const HatchEllipse arc{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
      if (!(std::hypot(arc.major_x, arc.major_y) > kMinRadius)) return;
      tessellate_hatch_ellipse(arc, points);
      if (kind == HatchEdgeKind::clockwise_elliptic_arc) {
        mirror_across_major_axis(arc, points, first);
      }
      return;
    }
  }
}

void append_edges(const HatchLoop& loop, std::vector<Point3f>& points) {
  std::size_t at = 0;
  for (const HatchEdgeKind kind : loop.edges) {
    const std::size_t count = hatch_edge_values(kind);
    // Stops at the first edge whose values would run past the end, keeping the edges before it;
    // comparing with size − at cannot overflow, because at only grows by counts that fit.
    if (count > loop.values.size() - at) return;
    append_edge(kind, loop.values.data() + at, points);
    at += count;
  }
}

// Each vertex, and after it the points inside its bulged segment.
void append_polyline(const HatchLoop& loop, std::vector<Point3f>& points) {
  const std::size_t each = hatch_vertex_values(loop.bulges);
  // Integer division ignores trailing values that do not make a whole vertex.
  const std::size_t count = loop.values.size() / each;
  // A closed polyline has one segment per vertex, the last one running back to vertex 0; an open
  // one has one segment fewer.
  const std::size_t segments = loop.polyline_closed ? count : (count > 0 ? count - 1 : 0);
  const auto vertex = [&](std::size_t i) {
    return plane_point(loop.values[i * each], loop.values[i * each + 1]);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const Point3f a = vertex(i);
    points.push_back(a);
    if (loop.bulges && i < segments) {
      // Vertex i's bulge shapes the segment to vertex i + 1, and only the points strictly between
      // them are appended, so vertices are not repeated.
      tessellate_hatch_bulge(a, vertex((i + 1) % count), loop.values[i * each + 2], points);
    }
  }
}

// Drops the points from `first` on that repeat their last kept neighbour, and
// all of them when fewer than three are left.
void keep_ring(std::vector<Point3f>& points, std::size_t first) {
  std::size_t kept = first;
  if (points.size() - first >= 3) {
    kept = first + 1;
    // Compacts in place against the last kept point: A, A, B, B, C keeps A, B, C, while A, A, B
    // leaves two points and is then dropped whole.
    for (std::size_t i = first + 1; i < points.size(); ++i) {
      const Point3f& last = points[kept - 1];
      if (std::fabs(points[i].x - last.x) > kRingTolerance ||
          std::fabs(points[i].y - last.y) > kRingTolerance) {
        points[kept++] = points[i];
      }
    }
    // The last point is not compared with the first, so a ring that repeats its start at the end
    // keeps both.
    if (kept - first < 3) kept = first;
  }
  points.resize(kept);
}

}  // namespace

std::size_t hatch_edge_values(HatchEdgeKind kind) {
  switch (kind) {
    case HatchEdgeKind::line:
      return 4;
    case HatchEdgeKind::arc:
    case HatchEdgeKind::clockwise_arc:
      return 5;
    case HatchEdgeKind::elliptic_arc:
    case HatchEdgeKind::clockwise_elliptic_arc:
      return 7;
  }
  // An enum value outside the listed kinds takes no values, and append_edge appends nothing for
  // it.
  return 0;
}

std::size_t hatch_vertex_values(bool bulges) {
  return bulges ? 3 : 2;
}

std::size_t append_hatch_ring(const HatchGeometry& hatch, const HatchLoop& loop,
                              std::vector<Point3f>& ring) {
  const std::size_t first = ring.size();
  if (loop.polyline) {
    append_polyline(loop, ring);
  } else {
    append_edges(loop, ring);
  }
  // Duplicates are removed in plane coordinates, before any OCS transform.
  keep_ring(ring, first);
  if (hatch.use_ocs) {
    for (std::size_t i = first; i < ring.size(); ++i) {
      ring[i] = ocs_transform(ring[i].x, ring[i].y, ring[i].z, hatch.frame);
    }
  }
  // Zero when the loop was dropped; ring then has the same size as on entry.
  return ring.size() - first;
}

}  // namespace cad
