// Polygon meshes and polyface meshes: a header, its vertex (and face)
// objects and a SEQEND, drawn as one edge set of all their edges.
#include <array>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/pending_polyline.h"
#include "dwg/entities/polyline_entity.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxMeshSide = 10'000;

bool in_range(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
  return value >= low && value <= high;
}

// The edges of one mesh, gathered in the point pool as pairs of vertices;
// none when the model's budget cannot take them.
class EdgeSet {
 public:
  EdgeSet(cad::EntitySink& sink, std::uint64_t edges)
      : sink_(sink), first_(sink.points().size()), room_(sink.reserve_points(2 * edges)) {}

  void add(const cad::Point3f& start, const cad::Point3f& end) {
    if (!room_) return;
    std::vector<cad::Point3f>& pool = sink_.points();
    pool.push_back(start);
    pool.push_back(end);
  }

  // A face that draws nothing, which the writer counts as skipped.
  void skip_face() { ++skipped_faces_; }

  // One polyline entity that draws each pair as a line of its own; none
  // when the budget refused the edges (it counted them), or when no edge
  // was added and no face skipped.
  void finish(const cad::Entity& tmpl) {
    const std::uint64_t count = sink_.points().size() - first_;
    if (!room_ || (count == 0 && skipped_faces_ == 0)) return;
    add_pool_polyline(cad::GeometryKind::polyline, tmpl, sink_, first_, count,
                      {{}, false, true, skipped_faces_});
  }

 private:
  cad::EntitySink& sink_;
  std::uint64_t first_;
  bool room_;
  std::uint32_t skipped_faces_ = 0;
};

// A vertex of a face, and whether the edge from it to the next is drawn.
struct FaceCorner {
  std::size_t vertex = 0;
  bool drawn = false;
};

// The corners of a face in order, the unused numbers (0) left out.
struct FaceCorners {
  std::array<FaceCorner, std::tuple_size_v<PolyfaceFace>> at{};
  std::size_t count = 0;
};

// The corners of a face over `vertex_count` vertices; none when a number
// lies beyond them.
FaceCorners face_corners(const PolyfaceFace& face, std::size_t vertex_count) {
  FaceCorners corners;
  for (const std::int16_t number : face) {
    if (number == 0) continue;
    const auto vertex = static_cast<std::size_t>(std::abs(int{number}));
    if (vertex > vertex_count) return {};
    corners.at[corners.count++] = {vertex - 1, number > 0};
  }
  return corners;
}

// The drawn edges of a face of at least two corners. Two corners make one
// line, drawn unless both directions are hidden.
void add_face_edges(const FaceCorners& corners, const std::vector<cad::Point3f>& vertices,
                    EdgeSet& edges) {
  const std::size_t count = corners.count;
  if (count == 2) {
    if (corners.at[0].drawn || corners.at[1].drawn) {
      edges.add(vertices[corners.at[0].vertex], vertices[corners.at[1].vertex]);
    }
    return;
  }
  for (std::size_t t = 0; t < count; ++t) {
    if (!corners.at[t].drawn) continue;
    edges.add(vertices[corners.at[t].vertex], vertices[corners.at[(t + 1) % count].vertex]);
  }
}

// Starts a polyface or mesh header that takes at most `vertices` vertices.
PendingPolyline& start_pending_mesh(PolylineAssembly& polylines, const cad::Entity& tmpl,
                                    PendingShape shape, std::uint32_t vertices,
                                    std::uint32_t owned) {
  PendingPolyline& header =
      start_pending_polyline(polylines, tmpl, shape, false, Vec3d{0.0, 0.0, 1.0});
  header.vertex_limit = vertices;
  header.owned_count = owned;
  return header;
}

}  // namespace

DecodeOutcome EntityDecoder::decode_polyline_mesh(const cad::Entity& tmpl,
                                                  const VersionFeatures& version,
                                                  PolylineAssembly& polylines) {
  reader_.read_bs();  // flags
  reader_.read_bs();  // curve type
  const std::uint32_t m = reader_.read_bs();
  const std::uint32_t n = reader_.read_bs();
  reader_.read_bs();  // m density
  reader_.read_bs();  // n density
  const std::uint32_t owned = version.from_r2004 ? reader_.read_bl() : 0;
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (!in_range(m, 1, kMaxMeshSide) || !in_range(n, 1, kMaxMeshSide)) {
    return DecodeOutcome::count_out_of_range;
  }
  start_pending_mesh(polylines, tmpl, PendingShape::mesh, m * n, owned).columns = n;
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_polyface(const cad::Entity& tmpl,
                                             const VersionFeatures& version,
                                             PolylineAssembly& polylines) {
  // The counts are BS, so at most 65,535 each.
  const std::uint16_t nv = reader_.read_bs();
  const std::uint16_t nf = reader_.read_bs();
  const std::uint32_t owned = version.from_r2004 ? reader_.read_bl() : 0;
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (nv == 0 || nf == 0) return DecodeOutcome::count_out_of_range;
  start_pending_mesh(polylines, tmpl, PendingShape::polyface, nv, owned).face_limit = nf;
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_polyface_face(const cad::Entity& tmpl,
                                                  PolylineAssembly& polylines) {
  PolyfaceFace face{};
  for (std::int16_t& number : face) number = static_cast<std::int16_t>(reader_.read_bs());
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  polylines.decoded = {tmpl.handle, kTypeVertexPfaceFace, {}, 0.0f, face};
  return DecodeOutcome::decoded;
}

bool add_polyface_edges(const PendingPolyline& header, const std::vector<cad::Point3f>& vertices,
                        const std::vector<PolyfaceFace>& faces, cad::EntitySink& sink,
                        DispatchStats& stats) {
  EdgeSet edges(sink, std::tuple_size_v<PolyfaceFace> * faces.size());
  bool sound = false;
  for (const PolyfaceFace& face : faces) {
    const FaceCorners corners = face_corners(face, vertices.size());
    if (corners.count == 0) {
      EntityDecoder::count_dropped(kTypeVertexPfaceFace, stats);
      continue;
    }
    sound = true;
    if (corners.count == 1) {
      edges.skip_face();
    } else {
      add_face_edges(corners, vertices, edges);
    }
  }
  edges.finish(header.tmpl);
  return sound;
}

void add_mesh_edges(const PendingPolyline& header, const std::vector<cad::Point3f>& vertices,
                    cad::EntitySink& sink) {
  const std::size_t n = header.columns;
  // Only a whole grid is drawn.
  if (n == 0 || vertices.size() != header.vertex_limit || vertices.size() < n) return;
  const std::size_t m = vertices.size() / n;
  const auto at = [&](std::size_t row, std::size_t column) -> const cad::Point3f& {
    return vertices[row * n + column];
  };
  EdgeSet edges(sink, m * (n - 1) + n * (m - 1));
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j + 1 < n; ++j) edges.add(at(i, j), at(i, j + 1));
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j + 1 < m; ++j) edges.add(at(j, i), at(j + 1, i));
  }
  edges.finish(header.tmpl);
}

}  // namespace dwg
