// Boundary paths of a hatch: edge lists and polylines, each kept as read
// when it makes a ring.
#include "cad/hatch_outline.h"
#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/hatch_reading.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxPaths = 10000;
constexpr std::uint32_t kMaxEdges = 10000;
constexpr std::uint32_t kMaxVertices = 1000000;
constexpr std::uint32_t kMaxSplineItems = 10000;
constexpr std::uint32_t kPolylinePath = 0x2;
constexpr std::uint32_t kDerivedPath = 0x4;

// The fewest bits each item can take: a path (flag, count and handle count,
// each a BL), an edge (its type), a point (2RD), a double (BD).
constexpr std::uint64_t kPathBits = 6;
constexpr std::uint64_t kEdgeBits = 8;
constexpr std::uint64_t kPointBits = 128;
constexpr std::uint64_t kDoubleBits = 2;

enum EdgeType : std::uint8_t { kLine = 1, kCircularArc = 2, kEllipticArc = 3, kSpline = 4 };

// What reading one edge gives.
enum class EdgeOutcome { read, unknown_type, spline_overflow };

cad::Point3f read_point(BitReader& reader) {
  const double x = reader.read_rd();
  const double y = reader.read_rd();
  return {static_cast<float>(x), static_cast<float>(y), 0.0f};
}

// Centre (2RD), radius, start and end angle (BD), counter-clockwise (B); a
// braced list reads in order.
void read_circular_arc(BitReader& reader, cad::HatchLoop& loop) {
  loop.values.insert(loop.values.end(), {reader.read_rd(), reader.read_rd(), reader.read_bd(),
                                         reader.read_bd(), reader.read_bd()});
  loop.edges.push_back(reader.read_b() ? cad::HatchEdgeKind::arc
                                       : cad::HatchEdgeKind::clockwise_arc);
}

// Centre and major-axis end point relative to it (2RD each), ratio, start and
// end parameter (BD), counter-clockwise (B).
void read_elliptic_arc(BitReader& reader, cad::HatchLoop& loop) {
  loop.values.insert(loop.values.end(),
                     {reader.read_rd(), reader.read_rd(), reader.read_rd(), reader.read_rd(),
                      reader.read_bd(), reader.read_bd(), reader.read_bd()});
  loop.edges.push_back(reader.read_b() ? cad::HatchEdgeKind::elliptic_arc
                                       : cad::HatchEdgeKind::clockwise_elliptic_arc);
}

// Skips `count` items of `bits_each` bits read by `skip`; false when the
// count is over its limit or the bits left.
template <typename Skip>
bool skip_items(BitReader& reader, std::uint32_t count, std::uint64_t bits_each, Skip skip) {
  if (!count_fits(reader, count, bits_each, kMaxSplineItems)) return false;
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) skip();
  return true;
}

// A spline edge adds no points. Degree, rational and periodic bits, the knot
// and control-point counts, then the knots and the control points (with a
// weight each when rational); from R2010 a fit-point count, and only with fit
// points the points and the start and end tangents.
bool skip_spline(BitReader& reader, const VersionFeatures& version) {
  reader.read_bl();  // degree
  const bool rational = reader.read_b();
  reader.read_b();  // periodic
  const std::uint32_t knots = reader.read_bl();
  const std::uint32_t controls = reader.read_bl();
  if (!skip_items(reader, knots, kDoubleBits, [&] { reader.read_bd(); })) return false;
  const std::uint64_t control_bits = kPointBits + (rational ? kDoubleBits : 0);
  const bool controls_read = skip_items(reader, controls, control_bits, [&] {
    read_point(reader);
    if (rational) reader.read_bd();
  });
  if (!controls_read) return false;
  if (!version.from_r2010) return true;
  const std::uint32_t fits = reader.read_bl();
  if (fits == 0) return true;
  if (!skip_items(reader, fits, kPointBits, [&] { read_point(reader); })) return false;
  read_point(reader);  // start tangent
  read_point(reader);  // end tangent
  return true;
}

EdgeOutcome read_edge(BitReader& reader, std::uint8_t type, const VersionFeatures& version,
                      cad::HatchLoop& loop) {
  switch (type) {
    case kLine:
      loop.values.insert(loop.values.end(),
                         {reader.read_rd(), reader.read_rd(), reader.read_rd(), reader.read_rd()});
      loop.edges.push_back(cad::HatchEdgeKind::line);
      return EdgeOutcome::read;
    case kCircularArc:
      read_circular_arc(reader, loop);
      return EdgeOutcome::read;
    case kEllipticArc:
      read_elliptic_arc(reader, loop);
      return EdgeOutcome::read;
    case kSpline:
      return skip_spline(reader, version) ? EdgeOutcome::read : EdgeOutcome::spline_overflow;
    default:
      return EdgeOutcome::unknown_type;
  }
}

HatchFailure read_edge_path(BitReader& reader, const VersionFeatures& version,
                            cad::HatchLoop& loop) {
  const std::uint32_t count = reader.read_bl();
  if (reader.has_error() || !count_fits(reader, count, kEdgeBits, kMaxEdges)) {
    return HatchFailure::edge_list;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (reader.has_error()) return HatchFailure::edge_type;
    const std::uint8_t type = reader.read_rc();
    if (reader.has_error()) return HatchFailure::edge_type;
    const EdgeOutcome outcome = read_edge(reader, type, version, loop);
    if (outcome == EdgeOutcome::spline_overflow) return HatchFailure::spline_overflow;
    // An unknown edge ends the path's edges; its handle count follows.
    if (outcome == EdgeOutcome::unknown_type) break;
  }
  return HatchFailure::none;
}

// A has-bulges bit, a closed bit, the vertex count, then per vertex its point
// and, with bulges, its bulge.
HatchFailure read_polyline_path(BitReader& reader, cad::HatchLoop& loop) {
  loop.polyline = true;
  loop.bulges = reader.read_b();
  loop.polyline_closed = reader.read_b();
  const std::uint32_t count = reader.read_bl();
  const std::uint64_t vertex_bits = kPointBits + (loop.bulges ? kDoubleBits : 0);
  if (reader.has_error() || !count_fits(reader, count, vertex_bits, kMaxVertices)) {
    return HatchFailure::polyline_path;
  }
  loop.values.reserve(count * cad::hatch_vertex_values(loop.bulges));
  for (std::uint32_t i = 0; i < count; ++i) {
    loop.values.insert(loop.values.end(), {reader.read_rd(), reader.read_rd()});
    if (loop.bulges) loop.values.push_back(reader.read_bd());
  }
  return HatchFailure::none;
}

// Keeps the path when it makes a ring, sized to what it holds; its ring
// points widen the bounds.
void keep_loop(cad::HatchLoop&& loop, const cad::HatchGeometry& hatch, HatchBoundary& boundary) {
  boundary.ring.clear();
  const std::size_t points = cad::append_hatch_ring(hatch, loop, boundary.ring);
  if (points == 0) return;
  for (const cad::Point3f& p : boundary.ring) boundary.bounds.expand(p);
  loop.ring_points = static_cast<std::uint32_t>(points);
  loop.closed = true;
  loop.edges.shrink_to_fit();
  loop.values.shrink_to_fit();
  boundary.loops.push_back(std::move(loop));
}

}  // namespace

HatchFailure read_hatch_boundary(BitReader& reader, const VersionFeatures& version,
                                 const cad::HatchGeometry& hatch, HatchBoundary& boundary) {
  const std::uint32_t count = reader.read_bl();
  if (reader.has_error()) return HatchFailure::path_count;
  if (!count_fits(reader, count, kPathBits, kMaxPaths)) return HatchFailure::too_many_paths;
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) {
    const std::uint32_t flags = reader.read_bl();
    if ((flags & kDerivedPath) != 0) boundary.has_derived_path = true;
    cad::HatchLoop loop;
    const HatchFailure failure = (flags & kPolylinePath) != 0
                                     ? read_polyline_path(reader, loop)
                                     : read_edge_path(reader, version, loop);
    if (failure != HatchFailure::none) return failure;
    reader.read_bl();  // boundary-object handle count; the handles are in the handle stream
    keep_loop(std::move(loop), hatch, boundary);
  }
  return HatchFailure::none;
}

}  // namespace dwg
