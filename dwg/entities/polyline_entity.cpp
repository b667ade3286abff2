/*
 * Builds polyline entities over runs of the sink's shared point pool. add_polyline_entity appends
 * the vertices to the pool in one run and, if the pool accepts them, hands the run to
 * add_pool_polyline. add_pool_polyline copies the template, fills the polyline geometry, builds a
 * box over the run and adds the entity.
 */
#include "dwg/entities/polyline_entity.h"

#include <utility>

namespace dwg {

void add_pool_polyline(cad::GeometryKind kind, const cad::Entity& tmpl, cad::EntitySink& sink,
                       std::uint64_t first, std::uint64_t count, PolylineShape shape) {
  cad::PolylineGeometry polyline;
  // The run is narrowed to int32, the width of the pool index that add_points returns.
  polyline.first_point = static_cast<std::int32_t>(first);
  polyline.point_count = static_cast<std::int32_t>(count);
  polyline.closed = shape.closed;
  polyline.edges = shape.edges;
  polyline.skipped_faces = shape.skipped_faces;
  polyline.bulges = std::move(shape.bulges);
  cad::Entity entity = tmpl;
  // The template's box is reset so the bounds cover only this run's points.
  entity.bounds = cad::BoundingBox{};
  const std::vector<cad::Point3f>& pool = sink.points();
  // Reads pool[first, first + count), so the run must already be in the pool.
  for (std::uint64_t i = first; i < first + count; ++i) entity.bounds.expand(pool[i]);
  if (kind == cad::GeometryKind::lw_polyline) {
    entity.set_geometry<cad::GeometryKind::lw_polyline>(std::move(polyline));
  } else {
    entity.set_geometry<cad::GeometryKind::polyline>(std::move(polyline));
  }
  sink.add_entity(std::move(entity));
}

void add_polyline_entity(cad::GeometryKind kind, const cad::Entity& tmpl, cad::EntitySink& sink,
                         const std::vector<cad::Point3f>& vertices, PolylineShape shape) {
  // The index of the run's first point in the pool, negative when the points were refused.
  const std::int32_t first = sink.add_points(vertices.data(), vertices.size());
  if (first < 0) return;  // the budget refused the points, and counted the polyline
  add_pool_polyline(kind, tmpl, sink, static_cast<std::uint64_t>(first), vertices.size(),
                    std::move(shape));
}

}  // namespace dwg
