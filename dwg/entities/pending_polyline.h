#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

struct DispatchStats;

// What the vertices of a classic polyline header make once it is complete.
enum class PendingShape : std::uint8_t {
  polyline,  // a 2D or 3D polyline
  polyface,  // line edges of the faces over the vertices
  mesh,      // line edges of a rows x columns grid
};

// One face of a polyface: up to four vertex numbers from 1, 0 when unused; a
// negative number names its vertex too, and hides the edge that starts there.
using PolyfaceFace = std::array<std::int16_t, 4>;

// A vertex or face object as decoded, waiting for its handle stream to name
// its owner.
struct ClassicVertex {
  std::uint64_t handle = 0;  // 0: no vertex is waiting
  std::int32_t type = 0;
  Vec3d point;  // as stored; a 2D vertex in its polyline's frame
  float bulge = 0.0f;
  PolyfaceFace face{};  // of a face record
};

// A classic polyline, polyface or mesh header and the vertices that joined it.
struct PendingPolyline {
  cad::Entity tmpl;  // the header's template; its geometry is not used
  PendingShape shape = PendingShape::polyline;
  bool closed = false;
  bool has_ocs = false;
  OcsFrame ocs;
  // Most vertices and faces the header announced; later ones are dropped.
  std::uint32_t vertex_limit = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t face_limit = 0;
  std::uint32_t columns = 0;            // of a mesh; its rows are vertex_limit / columns
  std::uint32_t owned_count = 0;        // R2004+: the vertex handles its stream lists
  std::uint32_t awaited = 0;            // vertices its stream lists that are not read yet
  bool parts_known = false;             // its stream's list of parts is read
  bool ended = false;                   // its SEQEND is read
  bool finished = false;                // what it makes is added; no vertex joins it any more
  std::vector<ClassicVertex> vertices;  // vertices and faces, in handle order
};

// A vertex or SEQEND that a header's stream lists.
struct ListedPart {
  std::uint64_t header = 0;
  bool awaited = false;  // a vertex, which the header waits for
};

// The classic polylines of one object loop. A vertex or SEQEND belongs to the
// header its handle stream names as owner, else to the header whose stream
// lists it. A header is added once its SEQEND and every vertex its stream
// lists are read; one whose list is unknown, or still missing a vertex, at
// the end of the loop.
struct PolylineAssembly {
  std::vector<PendingPolyline> headers;                           // in handle order
  std::unordered_map<std::uint64_t, std::uint32_t> header_index;  // header handle -> index
  std::unordered_map<std::uint64_t, ListedPart> listed;           // by part handle
  // Vertices read before any header owned them, with the owner they name.
  std::vector<std::pair<std::uint64_t, ClassicVertex>> strays;
  ClassicVertex decoded;  // the vertex object being read
};

// Starts the record of a decoded header, which its vertices then join.
PendingPolyline& start_pending_polyline(PolylineAssembly& polylines, const cad::Entity& tmpl,
                                        PendingShape shape, bool closed, const Vec3d& extrusion);

// The record of the header `handle`; null when no such header was decoded.
PendingPolyline* find_pending_polyline(PolylineAssembly& polylines, std::uint64_t handle);

// Notes a vertex (`awaited`) or the SEQEND that the stream of `header` lists.
void list_polyline_part(PolylineAssembly& polylines, std::uint64_t header, std::uint64_t part,
                        bool awaited);

// Places a vertex, face or SEQEND object once its stream named `owner` (0 for
// none): it joins its header, which is added when complete. A vertex that
// cannot join counts as a decode failure, as do the vertices and faces a
// complete header drops and a header that adds nothing.
void place_polyline_part(PolylineAssembly& polylines, std::int32_t type, std::uint64_t handle,
                         std::uint64_t owner, cad::EntitySink& sink, DispatchStats& stats);

// At the end of the loop: joins the vertices read before their header and
// adds every ended header not yet added. A header whose SEQEND never came
// and its vertices, and the vertices no header owns, count as decode
// failures, as do what an ended header drops.
void finish_polylines(PolylineAssembly& polylines, cad::EntitySink& sink, DispatchStats& stats);

// The visible line edges of a polyface's faces over its vertices: a face of
// two vertices is one line, a face of one is a skipped face of the edge set.
// A face that names no vertex, or one beyond the vertices, counts as a
// decode failure. False when every face is such a failure.
bool add_polyface_edges(const PendingPolyline& header, const std::vector<cad::Point3f>& vertices,
                        const std::vector<PolyfaceFace>& faces, cad::EntitySink& sink,
                        DispatchStats& stats);
// The line edges of a mesh whose grid is whole.
void add_mesh_edges(const PendingPolyline& header, const std::vector<cad::Point3f>& vertices,
                    cad::EntitySink& sink);

// The header types, and the vertex, face and SEQEND types that join one.
bool is_polyline_header(std::int32_t type);
bool is_polyline_part(std::int32_t type);

}  // namespace dwg
