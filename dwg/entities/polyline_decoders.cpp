// Polyline, mesh, spline and multiline decoders: not decoded yet, so they add
// no entity and the dispatcher counts these objects as failed.
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/pending_polyline.h"

namespace dwg {

void EntityDecoder::decode_lw_polyline(const cad::Entity&, cad::EntitySink&,
                                       const VersionFeatures&) {}

void EntityDecoder::decode_polyline_2d(const cad::Entity&, cad::EntitySink&, const VersionFeatures&,
                                       PendingPolyline2D&) {}

void EntityDecoder::decode_vertex_2d(const cad::Entity&, cad::EntitySink&, const VersionFeatures&,
                                     PendingPolyline2D&) {}

void EntityDecoder::decode_seqend(const cad::Entity&, cad::EntitySink&, PendingPolyline2D&) {}

void EntityDecoder::decode_polyline_mesh(const cad::Entity&, cad::EntitySink&) {}

void EntityDecoder::decode_polyface(const cad::Entity&, cad::EntitySink&, const VersionFeatures&) {}

void EntityDecoder::decode_spline(const cad::Entity&, cad::EntitySink&, const VersionFeatures&) {}

void EntityDecoder::decode_mline(const cad::Entity&, cad::EntitySink&, const VersionFeatures&) {}

}  // namespace dwg
