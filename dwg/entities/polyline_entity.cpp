#include "dwg/entities/polyline_entity.h"

#include <utility>

namespace dwg {

void add_polyline_entity(cad::GeometryKind kind, const cad::Entity& tmpl, cad::EntitySink& sink,
                         const std::vector<cad::Point3f>& vertices, PolylineShape shape) {
  cad::PolylineGeometry polyline;
  polyline.first_point = sink.add_points(vertices.data(), vertices.size());
  polyline.point_count = static_cast<std::int32_t>(vertices.size());
  polyline.closed = shape.closed;
  polyline.bulges = std::move(shape.bulges);
  cad::Entity entity = tmpl;
  entity.bounds = cad::BoundingBox{};
  for (const cad::Point3f& p : vertices) entity.bounds.expand(p);
  if (kind == cad::GeometryKind::lw_polyline) {
    entity.set_geometry<cad::GeometryKind::lw_polyline>(std::move(polyline));
  } else {
    entity.set_geometry<cad::GeometryKind::polyline>(std::move(polyline));
  }
  sink.add_entity(std::move(entity));
}

}  // namespace dwg
