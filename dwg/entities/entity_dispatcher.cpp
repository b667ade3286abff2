#include "dwg/entities/entity_dispatcher.h"

#include <cstdio>
#include <cstring>

#include "dwg/bits/object_type_codes.h"

namespace dwg {

namespace {

constexpr std::int32_t kFailureKeyOffset = 10000;

// Render class and class-flag bits of a kind.
struct KindClass {
  cad::EntityClass render_class;
  std::uint16_t flags;
};

KindClass classify(cad::GeometryKind kind) {
  using cad::EntityClass;
  using cad::GeometryKind;
  switch (kind) {
    case GeometryKind::text:
    case GeometryKind::mtext:
      return {EntityClass::text, 2};
    case GeometryKind::dimension:
    case GeometryKind::leader:
    case GeometryKind::tolerance:
    case GeometryKind::multileader:
      return {EntityClass::annotation, 1};
    case GeometryKind::hatch:
    case GeometryKind::solid:
      return {EntityClass::fill, 0};
    case GeometryKind::insert:
    case GeometryKind::viewport:
      return {EntityClass::reference, 0};
    case GeometryKind::point:
    case GeometryKind::ray:
    case GeometryKind::xline:
      return {EntityClass::construction, 0};
    default:
      return {EntityClass::curve, 0};
  }
}

void classify_new_entities(cad::PostProcessSink& sink, std::uint64_t first) {
  std::vector<cad::Entity>& entities = sink.entities();
  for (std::uint64_t i = first; i < entities.size(); ++i) {
    cad::Entity& entity = entities[i];
    const KindClass kind_class = classify(entity.kind);
    entity.render_class = kind_class.render_class;
    entity.class_flags |= kind_class.flags;
  }
}

// Types whose objects add no entity of their own, or have no decoder: they
// succeed when they read cleanly.
bool succeeds_without_entity(std::int32_t type) {
  switch (type) {
    case kTypeAttrib:
    case kTypeAttdef:
    case kTypeBlock:
    case kTypeEndBlock:
    case kTypeSeqend:
    case kTypeVertex2d:
    case kTypeVertex3d:
    case kTypeVertexMesh:
    case kTypeVertexPface:
    case kTypeVertexPfaceFace:
    case kTypePolyline2d:
    case kTypePolyline3d:
    case kTypePolylinePface:
    case kTypePolylineMesh:
      return true;
    default:
      return false;
  }
}

std::uint64_t count_of(const TypeCountMap& counts, std::int32_t key) {
  const auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

void EntityDecoder::decode_entity(BitReader& reader, std::int32_t type, const cad::Entity& tmpl,
                                  const char* class_name, DecodeContext& context) {
  cad::PostProcessSink& sink = context.sink;
  const VersionFeatures& version = context.version;
  DispatchStats& stats = context.dispatch;
  ++stats.entities_dispatched_by_type[type];
  const std::uint64_t before = sink.entity_count();
  EntityDecoder decoder(reader);
  if (type >= kFirstClassType && class_name != nullptr) {
    if (!decoder.dispatch_by_class(class_name, type, tmpl, sink, version)) {
      ++stats.entities_without_decoder;
      return;
    }
    if (sink.entity_count() > before) {
      ++stats.entities_decoded_by_type[type];
      classify_new_entities(sink, before);
    }
    return;
  }
  decoder.dispatch_by_type(type, tmpl, sink, version, context.polylines);
  const bool added = sink.entity_count() > before;
  const bool succeeded = added || (succeeds_without_entity(type) && !reader.has_error());
  ++stats.entities_decoded_by_type[succeeded ? type : type + kFailureKeyOffset];
  if (added) classify_new_entities(sink, before);
}

void EntityDecoder::count_unreadable(std::int32_t type, DispatchStats& stats) {
  ++stats.entities_dispatched_by_type[type];
  ++stats.entities_decoded_by_type[type + kFailureKeyOffset];
}

void EntityDecoder::count_unjoined(std::int32_t type, DispatchStats& stats) {
  std::uint64_t& decoded = stats.entities_decoded_by_type[type];
  if (decoded > 0) --decoded;
  ++stats.entities_decoded_by_type[type + kFailureKeyOffset];
}

void EntityDecoder::dispatch_by_type(std::int32_t type, const cad::Entity& tmpl,
                                     cad::EntitySink& sink, const VersionFeatures& version,
                                     PolylineAssembly& polylines) {
  if (type >= kTypeDimensionOrdinate && type <= kTypeDimensionDiameter) {
    decode_dimension(tmpl, sink, version, type);
    return;
  }
  switch (type) {
    case kTypeText:
      decode_text(tmpl, sink, version, false);
      break;
    case kTypeAttrib:
      decode_text(tmpl, sink, version, true);
      break;
    case kTypeInsert:
      decode_insert(tmpl, sink, version, false);
      break;
    case kTypeMinsert:
      decode_insert(tmpl, sink, version, true);
      break;
    case kTypeVertex2d:
      decode_vertex_2d(tmpl, version, polylines);
      break;
    case kTypePolyline2d:
      decode_polyline_2d(tmpl, version, polylines);
      break;
    case kTypeVertex3d:
    case kTypeVertexMesh:
    case kTypeVertexPface:
      decode_vertex_3d(tmpl, type, polylines);
      break;
    case kTypeVertexPfaceFace:
      decode_polyface_face(tmpl, polylines);
      break;
    case kTypePolyline3d:
      decode_polyline_3d(tmpl, version, polylines);
      break;
    case kTypeArc:
      decode_arc(tmpl, sink, version);
      break;
    case kTypeCircle:
      decode_circle(tmpl, sink, version);
      break;
    case kTypeLine:
      decode_line(tmpl, sink, version);
      break;
    case kTypePoint:
      decode_point(tmpl, sink, version);
      break;
    case kTypeFace3d:
      decode_face3d(tmpl, sink, version);
      break;
    case kTypePolylinePface:
      decode_polyface(tmpl, version, polylines);
      break;
    case kTypePolylineMesh:
      decode_polyline_mesh(tmpl, version, polylines);
      break;
    case kTypeSolid:
    case kTypeTrace:
      decode_solid(tmpl, sink, version);
      break;
    case kTypeShape:
      decode_shape(tmpl, sink, version);
      break;
    case kTypeViewport:
      decode_viewport(tmpl, sink, version);
      break;
    case kTypeEllipse:
      decode_ellipse(tmpl, sink, version);
      break;
    case kTypeSpline:
      decode_spline(tmpl, sink, version);
      break;
    case kTypeRay:
      decode_ray(tmpl, sink, version);
      break;
    case kTypeXline:
      decode_xline(tmpl, sink, version);
      break;
    case kTypeMtext:
      decode_mtext(tmpl, sink, version);
      break;
    case kTypeLeader:
      decode_leader(tmpl, sink, version);
      break;
    case kTypeTolerance:
      decode_tolerance(tmpl, sink, version);
      break;
    case kTypeMline:
      decode_mline(tmpl, sink, version);
      break;
    case kTypeLwPolyline:
      decode_lw_polyline(tmpl, sink, version);
      break;
    case kTypeHatch:
      decode_hatch(tmpl, sink, version);
      break;
    default:
      break;
  }
}

bool EntityDecoder::dispatch_by_class(const char* class_name, std::int32_t type,
                                      const cad::Entity& tmpl, cad::EntitySink& sink,
                                      const VersionFeatures& version) {
  const auto contains = [class_name](const char* part) {
    return std::strstr(class_name, part) != nullptr;
  };
  if (contains("LWPOLYLINE")) {
    decode_lw_polyline(tmpl, sink, version);
  } else if (contains("MULTILEADER")) {
    decode_multileader(tmpl, sink, version);
  } else if (contains("HATCH") || contains("AcDbHatch")) {
    decode_hatch(tmpl, sink, version);
  } else if (contains("DIMENSION") || contains("AcDbDimension")) {
    decode_dimension(tmpl, sink, version, type);
  } else {
    return false;
  }
  return true;
}

void EntityDecoder::print_parse_stats(const DispatchStats& stats) {
  std::fprintf(stderr, "[DWG ENTITY PARSE STATS]\n");
  for (const auto& [type, dispatched] : stats.entities_dispatched_by_type) {
    if (dispatched == 0 || static_cast<std::uint32_t>(type) >= 100) continue;
    const std::uint64_t succeeded = count_of(stats.entities_decoded_by_type, type);
    const std::uint64_t failed = count_of(stats.entities_decoded_by_type, type + kFailureKeyOffset);
    std::fprintf(stderr, "  type=%3u dispatched=%5zu succeeded=%5zu failed=%5zu rate=%.0f%%\n",
                 static_cast<unsigned>(type), static_cast<std::size_t>(dispatched),
                 static_cast<std::size_t>(succeeded), static_cast<std::size_t>(failed),
                 static_cast<double>(succeeded) * 100.0 / static_cast<double>(dispatched));
  }
}

}  // namespace dwg
