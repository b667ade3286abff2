// Boundary paths of a hatch: edge lists and polylines, each turned into a
// closed ring of points.
#include <cmath>

#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/hatch_reading.h"
#include "dwg/entities/hatch_tessellation.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxPaths = 10000;
constexpr std::uint32_t kMaxEdges = 10000;
constexpr std::uint32_t kMaxVertices = 1000000;
constexpr std::uint32_t kMaxSplineItems = 10000;
constexpr std::uint32_t kPolylinePath = 0x2;
constexpr std::uint32_t kDerivedPath = 0x4;
constexpr double kMinRadius = 1e-12;
constexpr float kRingTolerance = 1e-9f;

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

// A clockwise edge keeps its angles in the mirrored frame: its points are
// those of the counter-clockwise arc reflected across the major axis.
void mirror_across_major_axis(const HatchEllipse& arc, std::vector<cad::Point3f>& points,
                              std::size_t first) {
  const double length = std::hypot(arc.major_x, arc.major_y);
  const double ux = arc.major_x / length;
  const double uy = arc.major_y / length;
  for (std::size_t i = first; i < points.size(); ++i) {
    const double dx = points[i].x - arc.center_x;
    const double dy = points[i].y - arc.center_y;
    const double along = 2.0 * (dx * ux + dy * uy);
    points[i].x = static_cast<float>(arc.center_x + along * ux - dx);
    points[i].y = static_cast<float>(arc.center_y + along * uy - dy);
  }
}

void read_circular_arc(BitReader& reader, std::vector<cad::Point3f>& points) {
  HatchEllipse arc;
  arc.center_x = reader.read_rd();
  arc.center_y = reader.read_rd();
  const double radius = reader.read_bd();
  arc.start = reader.read_bd();
  arc.end = reader.read_bd();
  const bool counter_clockwise = reader.read_b();
  if (!(radius > kMinRadius)) return;
  arc.major_x = radius;
  const std::size_t first = points.size();
  tessellate_hatch_arc(arc.center_x, arc.center_y, radius, arc.start, arc.end, points);
  if (!counter_clockwise) mirror_across_major_axis(arc, points, first);
}

void read_elliptic_arc(BitReader& reader, std::vector<cad::Point3f>& points) {
  HatchEllipse arc;
  arc.center_x = reader.read_rd();
  arc.center_y = reader.read_rd();
  // The major-axis end point is relative to the centre.
  arc.major_x = reader.read_rd();
  arc.major_y = reader.read_rd();
  arc.ratio = reader.read_bd();
  arc.start = reader.read_bd();
  arc.end = reader.read_bd();
  const bool counter_clockwise = reader.read_b();
  if (!(std::hypot(arc.major_x, arc.major_y) > kMinRadius)) return;
  const std::size_t first = points.size();
  tessellate_hatch_ellipse(arc, points);
  if (!counter_clockwise) mirror_across_major_axis(arc, points, first);
}

// Skips `count` items of `bits_each` bits read by `skip`; false when the
// count is over its limit or the bits left.
template <typename Skip>
bool skip_items(BitReader& reader, std::uint32_t count, std::uint64_t bits_each, Skip skip) {
  if (!count_fits(reader, count, bits_each, kMaxSplineItems)) return false;
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) skip();
  return true;
}

// A spline edge adds no points; its knots and points are skipped.
bool skip_spline(BitReader& reader, const VersionFeatures& version) {
  reader.read_bl();  // degree
  const bool rational = reader.read_b();
  reader.read_b();  // periodic
  if (!skip_items(reader, reader.read_bl(), kDoubleBits, [&] { reader.read_bd(); })) return false;
  const std::uint64_t control_bits = kPointBits + (rational ? kDoubleBits : 0);
  const bool controls = skip_items(reader, reader.read_bl(), control_bits, [&] {
    read_point(reader);
    if (rational) reader.read_bd();
  });
  if (!controls) return false;
  if (!version.from_r2010) return true;
  if (!skip_items(reader, reader.read_bl(), kPointBits, [&] { read_point(reader); })) return false;
  read_point(reader);  // start tangent
  read_point(reader);  // end tangent
  return true;
}

EdgeOutcome read_edge(BitReader& reader, std::uint8_t type, const VersionFeatures& version,
                      std::vector<cad::Point3f>& points) {
  switch (type) {
    case kLine:
      points.push_back(read_point(reader));
      points.push_back(read_point(reader));
      return EdgeOutcome::read;
    case kCircularArc:
      read_circular_arc(reader, points);
      return EdgeOutcome::read;
    case kEllipticArc:
      read_elliptic_arc(reader, points);
      return EdgeOutcome::read;
    case kSpline:
      return skip_spline(reader, version) ? EdgeOutcome::read : EdgeOutcome::spline_overflow;
    default:
      return EdgeOutcome::unknown_type;
  }
}

HatchFailure read_edge_path(BitReader& reader, const VersionFeatures& version,
                            std::vector<cad::Point3f>& points) {
  const std::uint32_t count = reader.read_bl();
  if (reader.has_error() || !count_fits(reader, count, kEdgeBits, kMaxEdges)) {
    return HatchFailure::edge_list;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (reader.has_error()) return HatchFailure::edge_type;
    const std::uint8_t type = reader.read_rc();
    if (reader.has_error()) return HatchFailure::edge_type;
    const EdgeOutcome outcome = read_edge(reader, type, version, points);
    if (outcome == EdgeOutcome::spline_overflow) return HatchFailure::spline_overflow;
    // An unknown edge ends the path's edges; its handle count follows.
    if (outcome == EdgeOutcome::unknown_type) break;
  }
  return HatchFailure::none;
}

// A has-bulges bit, a closed bit, the vertex count, then per vertex its point
// and, with bulges, its bulge; bulged segments are tessellated.
HatchFailure read_polyline_path(BitReader& reader, std::vector<cad::Point3f>& points) {
  const bool has_bulges = reader.read_b();
  const bool closed = reader.read_b();
  const std::uint32_t count = reader.read_bl();
  const std::uint64_t vertex_bits = kPointBits + (has_bulges ? kDoubleBits : 0);
  if (reader.has_error() || !count_fits(reader, count, vertex_bits, kMaxVertices)) {
    return HatchFailure::polyline_path;
  }
  std::vector<cad::Point3f> vertices;
  std::vector<double> bulges;
  vertices.reserve(count);
  if (has_bulges) bulges.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    vertices.push_back(read_point(reader));
    if (has_bulges) bulges.push_back(reader.read_bd());
  }
  const std::size_t segments = closed ? vertices.size() : (count > 0 ? count - 1 : 0);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    points.push_back(vertices[i]);
    if (has_bulges && i < segments) {
      tessellate_hatch_bulge(vertices[i], vertices[(i + 1) % vertices.size()], bulges[i], points);
    }
  }
  return HatchFailure::none;
}

// The ring of a path's points without repeated neighbours; empty when it has
// fewer than three points.
std::vector<cad::Point3f> ring_of(const std::vector<cad::Point3f>& points) {
  std::vector<cad::Point3f> ring;
  if (points.size() < 3) return ring;
  ring.reserve(points.size());
  ring.push_back(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const cad::Point3f& last = ring.back();
    if (std::fabs(points[i].x - last.x) > kRingTolerance ||
        std::fabs(points[i].y - last.y) > kRingTolerance) {
      ring.push_back(points[i]);
    }
  }
  if (ring.size() < 3) ring.clear();
  return ring;
}

}  // namespace

HatchFailure read_hatch_boundary(BitReader& reader, const VersionFeatures& version,
                                 HatchBoundary& boundary) {
  const std::uint32_t count = reader.read_bl();
  if (reader.has_error()) return HatchFailure::path_count;
  if (!count_fits(reader, count, kPathBits, kMaxPaths)) return HatchFailure::too_many_paths;
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) {
    const std::uint32_t flags = reader.read_bl();
    if ((flags & kDerivedPath) != 0) boundary.has_derived_path = true;
    std::vector<cad::Point3f> points;
    const HatchFailure failure = (flags & kPolylinePath) != 0
                                     ? read_polyline_path(reader, points)
                                     : read_edge_path(reader, version, points);
    if (failure != HatchFailure::none) return failure;
    reader.read_bl();  // boundary-object handle count; the handles are in the handle stream
    std::vector<cad::Point3f> ring = ring_of(points);
    if (!ring.empty()) boundary.loops.push_back({std::move(ring), true});
  }
  return HatchFailure::none;
}

}  // namespace dwg
