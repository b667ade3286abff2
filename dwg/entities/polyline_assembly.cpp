// Classic polyline headers meet their vertices, faces and SEQEND by the
// handles their streams name, whatever the handle order.
#include <algorithm>
#include <utility>
#include <vector>

#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/parse_state.h"
#include "dwg/entities/pending_polyline.h"
#include "dwg/entities/polyline_entity.h"

namespace dwg {

namespace {

// The shape a vertex type belongs to. 2D and 3D vertices, and any other type, give polyline, so a
// vertex can join only a header of its own kind.
PendingShape shape_of_part(std::int32_t type) {
  switch (type) {
    case kTypeVertexMesh:
      return PendingShape::mesh;
    case kTypeVertexPface:
    case kTypeVertexPfaceFace:
      return PendingShape::polyface;
    default:
      return PendingShape::polyline;
  }
}

// The header of a part: the owner its stream names, else the header whose
// stream lists it.
PendingPolyline* owning_header(PolylineAssembly& polylines, std::uint64_t part,
                               std::uint64_t owner) {
  // An owner named in the stream wins over the listing. An owner that is no decoded header falls
  // back to the header whose stream listed the part.
  if (PendingPolyline* header = find_pending_polyline(polylines, owner)) return header;
  const auto listed = polylines.listed.find(part);
  if (listed == polylines.listed.end()) return nullptr;
  return find_pending_polyline(polylines, listed->second.header);
}

// A listed vertex is read, decoded or not: the header listing it awaits one
// vertex less. That header, null when none.
PendingPolyline* take_listing(PolylineAssembly& polylines, std::uint64_t part) {
  const auto listed = polylines.listed.find(part);
  // Only awaited entries are taken. A listed SEQEND stays in `listed`, so owning_header can still
  // reach its header through it.
  if (listed == polylines.listed.end() || !listed->second.awaited) return nullptr;
  PendingPolyline* header = find_pending_polyline(polylines, listed->second.header);
  // Erasing the entry makes the count drop once per listed vertex, even if the same handle is
  // placed twice. The guard keeps `awaited` from wrapping below zero.
  polylines.listed.erase(listed);
  if (header != nullptr && header->awaited > 0) --header->awaited;
  return header;
}

bool joins(const PendingPolyline* header, const ClassicVertex& vertex) {
  // A finished header takes no more vertices. A vertex of another shape is refused, e.g. a mesh
  // vertex under a 2D polyline header.
  return header != nullptr && !header->finished && shape_of_part(vertex.type) == header->shape;
}

cad::Point3f vertex_point(const PendingPolyline& header, const Vec3d& p) {
  // When the header has a frame, points are mapped through it. Otherwise each coordinate is
  // narrowed to float as stored.
  if (header.has_ocs) return ocs_transform(p.x, p.y, p.z, header.ocs);
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// Adds what the header's vertices make, in handle order, and releases them.
// A vertex or face beyond the header's counts, and a header that adds
// nothing (but a polyface whose sound faces are all hidden), count as decode
// failures.
void add_pending_polyline(PendingPolyline& header, cad::EntitySink& sink, DispatchStats& stats) {
  std::vector<ClassicVertex>& parts = header.vertices;
  // Sorting by handle restores drawing order whatever order the vertices joined in, for instance
  // strays appended at the end of the loop.
  std::sort(parts.begin(), parts.end(),
            [](const ClassicVertex& a, const ClassicVertex& b) { return a.handle < b.handle; });
  std::vector<cad::Point3f> points;
  std::vector<float> bulges;
  std::vector<PolyfaceFace> faces;
  points.reserve(parts.size());
  for (const ClassicVertex& part : parts) {
    // Faces and vertices are capped separately. With vertex_limit 4, a fifth vertex is counted as
    // dropped rather than added. Faces beyond face_limit are dropped the same way, and face_limit
    // 0 drops every face.
    if (part.type == kTypeVertexPfaceFace && faces.size() < header.face_limit) {
      faces.push_back(part.face);
    } else if (part.type != kTypeVertexPfaceFace && points.size() < header.vertex_limit) {
      points.push_back(vertex_point(header, part.point));
      // Bulges are kept only for 2D vertices, so a 3D polyline passes an empty bulge list.
      if (part.type == kTypeVertex2d) bulges.push_back(part.bulge);
    } else {
      EntityDecoder::count_dropped(part.type, stats);
    }
  }
  // The entity count and the refusals are sampled before adding, so the check below can tell
  // whether anything was added or refused.
  const std::uint64_t before = sink.entity_count();
  const std::uint64_t refused = sink.entities_refused();
  bool sound = false;
  switch (header.shape) {
    case PendingShape::polyface:
      sound = add_polyface_edges(header, points, faces, sink, stats);
      break;
    case PendingShape::mesh:
      add_mesh_edges(header, points, sink);
      break;
    case PendingShape::polyline:
      // A polyline needs at least two points. With fewer, nothing is added and the check below
      // turns the header into a placeholder.
      if (points.size() >= 2) {
        add_polyline_entity(cad::GeometryKind::polyline, header.tmpl, sink, points,
                            {std::move(bulges), header.closed});
      }
      break;
  }
  // What the model's budget refused, the sink counts.
  if (!sound && sink.entity_count() == before && sink.entities_refused() == refused) {
    EntityDecoder::count_dropped(header.tmpl.type_code, stats);
    EntityDecoder::add_placeholder(header.tmpl, sink, stats);
  }
  // Marking finished before releasing stops joins and add_when_complete from touching this header
  // again. The swap frees the vector's memory, which clear would keep.
  header.finished = true;
  std::vector<ClassicVertex>().swap(parts);
}

void add_when_complete(PendingPolyline* header, cad::EntitySink& sink, DispatchStats& stats) {
  // All four conditions must hold: its SEQEND is read, its stream's part list is read, no listed
  // vertex is outstanding, and it is not yet added. A header whose list never arrives waits for
  // finish_polylines.
  if (header != nullptr && header->ended && header->parts_known && header->awaited == 0 &&
      !header->finished) {
    add_pending_polyline(*header, sink, stats);
  }
}

}  // namespace

PendingPolyline* find_pending_polyline(PolylineAssembly& polylines, std::uint64_t handle) {
  const auto found = polylines.header_index.find(handle);
  // The returned pointer points into `headers`, so it stays valid only while that vector does not
  // reallocate.
  return found == polylines.header_index.end() ? nullptr : &polylines.headers[found->second];
}

void list_polyline_part(PolylineAssembly& polylines, std::uint64_t header, std::uint64_t part,
                        bool awaited) {
  PendingPolyline* record = find_pending_polyline(polylines, header);
  // Listings from an undecoded header, and part handle 0, are ignored.
  if (record == nullptr || part == 0) return;
  // Only the first listing of a part counts. A duplicate listing of the same handle leaves
  // `awaited` unchanged, so each listed vertex is awaited once.
  if (polylines.listed.emplace(part, ListedPart{header, awaited}).second && awaited) {
    ++record->awaited;
  }
}

void place_polyline_part(PolylineAssembly& polylines, std::int32_t type, std::uint64_t handle,
                         std::uint64_t owner, cad::EntitySink& sink, DispatchStats& stats) {
  // The owner is resolved before take_listing erases the listing that owning_header may fall back
  // on.
  PendingPolyline* header = owning_header(polylines, handle, owner);
  if (type == kTypeSeqend) {
    if (header != nullptr) header->ended = true;
    add_when_complete(header, sink, stats);
    return;
  }
  PendingPolyline* listing = take_listing(polylines, handle);
  // The decoded vertex is taken and reset, so it is used at most once. When its handle differs
  // from the part being placed, no vertex is kept, but the listing is already taken so the header
  // stops waiting for it.
  const ClassicVertex vertex = std::exchange(polylines.decoded, ClassicVertex{});
  if (vertex.handle == handle) {
    if (header == nullptr) {
      // Its header may come later in handle order.
      polylines.strays.emplace_back(owner, vertex);
    } else if (joins(header, vertex)) {
      header->vertices.push_back(vertex);
    } else {
      EntityDecoder::count_dropped(vertex.type, stats);
    }
  }
  // Both headers are checked because they may differ, and the listing header may now have no
  // vertex left to await.
  add_when_complete(header, sink, stats);
  add_when_complete(listing, sink, stats);
}

void finish_polylines(PolylineAssembly& polylines, cad::EntitySink& sink, DispatchStats& stats) {
  // Strays are joined now that every header of the loop is decoded. One whose owner still resolves
  // to no header, or whose shape differs, counts as dropped.
  for (const auto& [owner, vertex] : polylines.strays) {
    PendingPolyline* header = owning_header(polylines, vertex.handle, owner);
    if (joins(header, vertex)) {
      header->vertices.push_back(vertex);
    } else {
      EntityDecoder::count_dropped(vertex.type, stats);
    }
  }
  polylines.strays.clear();
  // Headers that ended but never became complete, because their list is unknown or a vertex is
  // missing, are added with the vertices they have.
  for (PendingPolyline& header : polylines.headers) {
    if (header.finished) continue;
    if (header.ended) {
      add_pending_polyline(header, sink, stats);
      continue;
    }
    // A polyline whose SEQEND never came is not added.
    EntityDecoder::count_dropped(header.tmpl.type_code, stats);
    EntityDecoder::add_placeholder(header.tmpl, sink, stats);
    for (const ClassicVertex& vertex : header.vertices) {
      EntityDecoder::count_dropped(vertex.type, stats);
    }
    header.finished = true;
    std::vector<ClassicVertex>().swap(header.vertices);
  }
}

bool is_polyline_header(std::int32_t type) {
  return type == kTypePolyline2d || type == kTypePolyline3d || type == kTypePolylinePface ||
         type == kTypePolylineMesh;
}

bool is_polyline_part(std::int32_t type) {
  // SEQEND counts as a part, so it is placed through place_polyline_part like the vertices.
  return type == kTypeSeqend || type == kTypeVertex2d || type == kTypeVertex3d ||
         type == kTypeVertexMesh || type == kTypeVertexPface || type == kTypeVertexPfaceFace;
}

}  // namespace dwg
