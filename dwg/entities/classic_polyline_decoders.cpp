// Classic polylines: a POLYLINE_2D or POLYLINE_3D, its vertices as objects of
// their own, and the SEQEND that closes the run into one polyline entity
// (or, for a polyface or mesh header, into its edges).
#include <utility>

#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/pending_polyline.h"
#include "dwg/entities/polyline_entity.h"

namespace dwg {

namespace {

constexpr std::uint16_t kFlagClosed = 0x1;

}  // namespace

void start_pending_polyline(PendingPolyline2D& pending, const cad::Entity& tmpl, bool closed,
                            const Vec3d& extrusion) {
  pending = PendingPolyline2D{};
  pending.active = true;
  pending.closed = closed;
  pending.tmpl = tmpl;
  pending.has_ocs = !is_default_extrusion(extrusion.x, extrusion.y, extrusion.z);
  if (pending.has_ocs) pending.ocs = ocs_from_extrusion(extrusion.x, extrusion.y, extrusion.z);
}

void EntityDecoder::decode_polyline_2d(const cad::Entity& tmpl, cad::EntitySink&,
                                       const VersionFeatures& version, PendingPolyline2D& pending) {
  const std::uint16_t flags = reader_.read_bs();
  reader_.read_bs();  // curve type
  reader_.read_bd();  // start width
  reader_.read_bd();  // end width
  reader_.read_bt();
  reader_.read_bd();  // elevation: the vertices carry their own
  const Vec3d extrusion = reader_.read_be();
  if (version.from_r2004) reader_.read_bl();  // owned objects
  if (reader_.has_error()) return;
  start_pending_polyline(pending, tmpl, (flags & kFlagClosed) != 0, extrusion);
}

void EntityDecoder::decode_vertex_2d(const cad::Entity& tmpl, cad::EntitySink& sink,
                                     const VersionFeatures& version, PendingPolyline2D& pending) {
  reader_.read_rc();  // flags
  const Vec3d point = reader_.read_3bd();
  const double start_width = reader_.read_bd();
  if (start_width >= 0.0) reader_.read_bd();  // end width
  const double bulge = reader_.read_bd();
  if (version.from_r2010) reader_.read_bl();  // vertex id
  reader_.read_bd();                          // tangent direction
  if (reader_.has_error()) return;
  const cad::Point3f plain{static_cast<float>(point.x), static_cast<float>(point.y),
                           static_cast<float>(point.z)};
  if (!pending.active) {
    cad::Entity entity = tmpl;
    entity.set_geometry<cad::GeometryKind::point>({plain});
    entity.bounds = {plain, plain};
    sink.add_entity(std::move(entity));
    return;
  }
  if (pending.shape != PendingShape::polyline) return;
  pending.vertices.push_back(pending.has_ocs ? ocs_transform(point.x, point.y, point.z, pending.ocs)
                                             : plain);
  pending.bulges.push_back(static_cast<float>(bulge));
}

void EntityDecoder::decode_polyline_3d(const cad::Entity& tmpl, const VersionFeatures& version,
                                       PendingPolyline2D& pending) {
  reader_.read_rc();  // curve flags
  const std::uint8_t flags = reader_.read_rc();
  if (version.from_r2004) reader_.read_bl();  // owned objects
  if (reader_.has_error()) return;
  start_pending_polyline(pending, tmpl, (flags & kFlagClosed) != 0, Vec3d{0.0, 0.0, 1.0});
}

void EntityDecoder::decode_vertex_3d(PendingShape shape, PendingPolyline2D& pending) {
  reader_.read_rc();  // flags
  const Vec3d point = reader_.read_3bd();
  if (reader_.has_error() || !pending.active || pending.shape != shape) return;
  if (pending.vertices.size() >= pending.vertex_limit) return;
  // World coordinates, without bulges.
  pending.vertices.push_back(
      {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)});
}

void EntityDecoder::decode_seqend(const cad::Entity&, cad::EntitySink& sink,
                                  PendingPolyline2D& pending) {
  if (!pending.active) return;
  // Where the SEQEND's handle precedes its vertices', they come next.
  if (pending.vertices.empty()) {
    pending.ended = true;
    return;
  }
  finish_pending_polyline(pending, sink);
}

void finish_pending_polyline(PendingPolyline2D& pending, cad::EntitySink& sink) {
  if (pending.shape == PendingShape::polyface) {
    add_polyface_edges(pending, sink);
  } else if (pending.shape == PendingShape::mesh) {
    add_mesh_edges(pending, sink);
  } else if (pending.vertices.size() >= 2) {
    add_polyline_entity(cad::GeometryKind::polyline, pending.tmpl, sink, pending.vertices,
                        {std::move(pending.bulges), pending.closed});
  }
  pending = PendingPolyline2D{};
}

bool is_polyline_header(std::int32_t type) {
  return type == kTypePolyline2d || type == kTypePolyline3d || type == kTypePolylinePface ||
         type == kTypePolylineMesh;
}

bool ends_pending_polyline(const PendingPolyline2D& pending, std::int32_t type) {
  const bool vertex = type == kTypeVertex2d || type == kTypeVertex3d || type == kTypeVertexMesh ||
                      type == kTypeVertexPface || type == kTypeVertexPfaceFace;
  return pending.active && pending.ended && !vertex;
}

}  // namespace dwg
