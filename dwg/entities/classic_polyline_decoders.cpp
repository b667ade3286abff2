// Classic polylines: a POLYLINE_2D or POLYLINE_3D header and its vertices as
// objects of their own, which join the header once their handle streams
// name it.
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/pending_polyline.h"

namespace dwg {

namespace {

// Bit 1 marks a closed polyline in both the 2D header's BS flags and the 3D header's RC flags.
constexpr std::uint16_t kPolylineFlagClosed = 0x1;

}  // namespace

PendingPolyline& start_pending_polyline(PolylineAssembly& polylines, const cad::Entity& tmpl,
                                        PendingShape shape, bool closed, const Vec3d& extrusion) {
  // The index is recorded before the header is appended, so it equals the header's position in
  // `headers`.
  polylines.header_index[tmpl.handle] = static_cast<std::uint32_t>(polylines.headers.size());
  PendingPolyline& header = polylines.headers.emplace_back();
  header.tmpl = tmpl;
  header.shape = shape;
  header.closed = closed;
  // An OCS is computed and kept only for a non-default extrusion.
  header.has_ocs = !is_default_extrusion(extrusion.x, extrusion.y, extrusion.z);
  if (header.has_ocs) header.ocs = ocs_from_extrusion(extrusion.x, extrusion.y, extrusion.z);
  return header;
}

DecodeOutcome EntityDecoder::decode_polyline_2d(const cad::Entity& tmpl,
                                                const VersionFeatures& version,
                                                PolylineAssembly& polylines) {
  // Fields that are not kept are still read in order, so the reader stays aligned with the later
  // fields.
  const std::uint16_t flags = reader_.read_bs();
  reader_.read_bs();  // curve type
  reader_.read_bd();  // start width
  reader_.read_bd();  // end width
  reader_.read_bt();
  reader_.read_bd();  // elevation: the vertices carry their own
  const Vec3d extrusion = reader_.read_be();
  // The owned vertex count is present only from R2004; earlier versions keep 0.
  const std::uint32_t owned = version.from_r2004 ? reader_.read_bl() : 0;
  // A failed read starts no pending polyline, so later vertices cannot join this header.
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  start_pending_polyline(polylines, tmpl, PendingShape::polyline,
                         (flags & kPolylineFlagClosed) != 0, extrusion)
      .owned_count = owned;
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_vertex_2d(const cad::Entity& tmpl,
                                              const VersionFeatures& version,
                                              PolylineAssembly& polylines) {
  reader_.read_rc();  // flags
  const Vec3d point = reader_.read_3bd();
  const double start_width = reader_.read_bd();
  // The end width is read only when the start width is not negative.
  if (start_width >= 0.0) reader_.read_bd();  // end width
  const double bulge = reader_.read_bd();
  if (version.from_r2010) reader_.read_bl();  // vertex id
  reader_.read_bd();                          // tangent direction
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // Only the latest decoded vertex is stored here, with its bulge narrowed to float; it joins its
  // header elsewhere, once its handle stream names the header.
  polylines.decoded = {tmpl.handle, kTypeVertex2d, point, static_cast<float>(bulge), {}};
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_polyline_3d(const cad::Entity& tmpl,
                                                const VersionFeatures& version,
                                                PolylineAssembly& polylines) {
  reader_.read_rc();  // curve flags
  const std::uint8_t flags = reader_.read_rc();
  const std::uint32_t owned = version.from_r2004 ? reader_.read_bl() : 0;
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  start_pending_polyline(polylines, tmpl, PendingShape::polyline,
                         (flags & kPolylineFlagClosed) != 0, Vec3d{0.0, 0.0, 1.0})
      .owned_count = owned;
  return DecodeOutcome::decoded;
}

// The type is passed in rather than fixed, so one decoder serves more than one vertex type code.
DecodeOutcome EntityDecoder::decode_vertex_3d(const cad::Entity& tmpl, std::int32_t type,
                                              PolylineAssembly& polylines) {
  reader_.read_rc();  // flags
  const Vec3d point = reader_.read_3bd();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // World coordinates, without bulges.
  polylines.decoded = {tmpl.handle, type, point, 0.0f, {}};
  return DecodeOutcome::decoded;
}

// Nothing to read: it fails only with a reader that has failed before.
DecodeOutcome EntityDecoder::decode_seqend() {
  return reader_.has_error() ? DecodeOutcome::read_past_end : DecodeOutcome::decoded;
}

}  // namespace dwg
