// SPLINE and MLINE: decoded into the model, not drawn by the writer.
#include <cmath>
#include <utility>
#include <vector>

#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

namespace {

// Degrees above 32 make decode_spline return implausible_value before any points are read.
constexpr std::uint32_t kMaxDegree = 32;
// Knot, control and fit counts above this return false from their readers, which makes
// decode_spline report count_out_of_range.
constexpr std::uint32_t kMaxSplineCount = 100'000;
// Points outside this limit, or with any non-finite coordinate, are dropped one by one; the spline
// itself is kept.
constexpr double kSplinePointLimit = 1e8;
// A weight that is non-finite, not above zero, or at or beyond this limit is replaced by 1.
constexpr double kMaxWeight = 1e6;
// From R2013 this knot parameter selects the control-point scenario whatever the flags say.
constexpr std::uint32_t kKnotParameterCustom = 15;
constexpr std::uint32_t kScenarioControlPoints = 1;
constexpr std::uint32_t kScenarioFitPoints = 2;

constexpr std::uint8_t kMaxMlineLines = 32;
constexpr std::uint8_t kDefaultMlineLines = 2;
constexpr std::uint16_t kMlineClosed = 0x2;
constexpr double kMlineCoordinateLimit = 1e9;
// A vertex, its direction and miter, and two empty counts per line.
constexpr std::uint64_t kMinMlineVertexBits = 3 * kMin3bdBits + 2 * kMinBdBits;

bool within(const Vec3d& p, double limit) {
  for (const double v : {p.x, p.y, p.z}) {
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
  }
  return true;
}

// Knots, then control points each with its weight when weighted; false when
// a count is out of range.
bool read_control_points(BitReader& reader, cad::SplineGeometry& spline) {
  // The flags, the two tolerances, both counts and the weighted flag are all read before the
  // counts are checked, so the reader stays aligned even when the function returns false.
  spline.rational = reader.read_b();
  spline.closed = reader.read_b();
  spline.periodic = reader.read_b();
  reader.read_bd();  // knot tolerance
  reader.read_bd();  // control tolerance
  const std::uint32_t knots = reader.read_bl();
  const std::uint32_t controls = reader.read_bl();
  const bool weighted = reader.read_b();
  if (knots > kMaxSplineCount || controls > kMaxSplineCount) return false;
  // The reserve goes through fitting_count with the minimum size of one BD per knot.
  spline.knots.reserve(fitting_count(reader, knots, kMinBdBits));
  for (std::uint32_t i = 0; i < knots && !reader.has_error(); ++i) {
    spline.knots.push_back(static_cast<float>(reader.read_bd()));
  }
  spline.control_points.reserve(fitting_count(reader, controls, kMin3bdBits));
  for (std::uint32_t i = 0; i < controls && !reader.has_error(); ++i) {
    const Vec3d p = reader.read_3bd();
    const bool kept = within(p, kSplinePointLimit);
    if (kept) spline.control_points.push_back(plain_point(p));
    // A weight is read even for a dropped point, which keeps the stream aligned. It is stored only
    // for kept points, so the weights stay parallel to control_points.
    if (!weighted) continue;
    const double w = reader.read_bd();
    if (kept)
      spline.weights.push_back(std::isfinite(w) && w > 0.0 && w < kMaxWeight ? static_cast<float>(w)
                                                                             : 1.0f);
  }
  return true;
}

// False when the count is out of range.
bool read_fit_points(BitReader& reader, cad::SplineGeometry& spline) {
  spline.fit_tolerance = clamp_to_float(reader.read_bd());
  spline.start_tangent = clamp_point(reader.read_3bd());
  spline.end_tangent = clamp_point(reader.read_3bd());
  const std::uint32_t count = reader.read_bl();
  if (count > kMaxSplineCount) return false;
  spline.fit_points.reserve(fitting_count(reader, count, kMin3bdBits));
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) {
    const Vec3d p = reader.read_3bd();
    if (within(p, kSplinePointLimit)) spline.fit_points.push_back(plain_point(p));
  }
  return true;
}

// The segment and area-fill parameters of each line at one vertex; the first
// segment parameter of each line, its offset from the vertex along the
// miter, goes to `offsets` when given.
void read_mline_parameters(BitReader& reader, std::uint8_t lines, std::vector<float>* offsets) {
  // Each line has two lists at every vertex, segment parameters and then area-fill parameters.
  // Only value 0 of the first list is kept.
  for (std::uint8_t line = 0; line < lines && !reader.has_error(); ++line) {
    for (int list = 0; list < 2 && !reader.has_error(); ++list) {
      const std::uint16_t n = reader.read_bs();
      for (std::uint16_t i = 0; i < n && !reader.has_error(); ++i) {
        const double value = reader.read_bd();
        if (offsets != nullptr && list == 0 && i == 0)
          offsets->push_back(static_cast<float>(value));
      }
    }
  }
}

}  // namespace

DecodeOutcome EntityDecoder::decode_spline(const cad::Entity& tmpl, cad::EntitySink& sink,
                                           const VersionFeatures& version) {
  // The legacy scenario value stands unless R2013 data overrides it.
  std::uint32_t scenario = reader_.read_bl();
  if (version.from_r2013) {
    const std::uint32_t flags = reader_.read_bl();
    const std::uint32_t knot_parameter = reader_.read_bl();
    if (knot_parameter == kKnotParameterCustom) {
      scenario = kScenarioControlPoints;
    } else if (flags & 1u) {
      scenario = kScenarioFitPoints;
    }
  }
  const std::uint32_t degree = reader_.read_bl();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // Any scenario other than 1 or 2 is rejected.
  if (degree > kMaxDegree ||
      (scenario != kScenarioControlPoints && scenario != kScenarioFitPoints)) {
    return DecodeOutcome::implausible_value;
  }
  cad::SplineGeometry spline;
  spline.degree = static_cast<std::int32_t>(degree);
  const bool counts_in_range = scenario == kScenarioControlPoints
                                   ? read_control_points(reader_, spline)
                                   : read_fit_points(reader_, spline);
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // The error check comes first, so truncated data is reported as read_past_end even when a count
  // was also out of range.
  if (!counts_in_range) return DecodeOutcome::count_out_of_range;
  // At least two surviving points are needed in one list, and dropped points do not count toward
  // that. A spline whose 3 control points were all out of range is reported as empty.
  if (spline.control_points.size() < 2 && spline.fit_points.size() < 2) return DecodeOutcome::empty;
  cad::Entity entity = tmpl;
  entity.bounds = spline_bounds(spline);
  entity.set_geometry<cad::GeometryKind::spline>(std::move(spline));
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_mline(const cad::Entity& tmpl, cad::EntitySink& sink,
                                          const VersionFeatures&) {
  cad::MLineGeometry mline;
  const double scale = reader_.read_bd();
  reader_.read_rc();   // justification
  reader_.read_3bd();  // base point: the first vertex
  reader_.read_3bd();  // extrusion
  const std::uint16_t flags = reader_.read_bs();
  const std::uint8_t lines = reader_.read_rc();
  const std::uint16_t count = reader_.read_bs();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (count < 1) return DecodeOutcome::empty;
  // An out-of-range line count stores 2 here, but the vertex loop still reads parameters using the
  // raw count. A raw count of 0 reads no parameters at all.
  mline.line_count = lines >= 1 && lines <= kMaxMlineLines ? lines : kDefaultMlineLines;
  mline.closed = (flags & kMlineClosed) != 0;
  std::vector<cad::Point3f> vertices;
  vertices.reserve(fitting_count(reader_, count, kMinMlineVertexBits));
  for (std::uint16_t v = 0; v < count && !reader_.has_error(); ++v) {
    const Vec3d p = reader_.read_3bd();
    reader_.read_3bd();  // direction
    reader_.read_3bd();  // miter
    // Offsets are collected only at the first vertex, giving one per line.
    read_mline_parameters(reader_, lines, v == 0 ? &mline.line_offsets : nullptr);
    // A vertex needs a finite z and |x|, |y| at most 1e9. A NaN x or y fails the comparison, so
    // that vertex is dropped.
    if (std::isfinite(p.z) && std::fabs(p.x) <= kMlineCoordinateLimit &&
        std::fabs(p.y) <= kMlineCoordinateLimit) {
      vertices.push_back(plain_point(p));
    }
  }
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (vertices.size() < 2) return DecodeOutcome::empty;
  // There is one zero colour per collected offset.
  mline.line_colors.assign(mline.line_offsets.size(), 0);  // the style holds the colours
  // The vertices go into the sink's shared point store; first_point and point_count locate them
  // there.
  mline.first_point = sink.add_points(vertices.data(), vertices.size());
  mline.point_count = static_cast<std::int32_t>(vertices.size());
  // This uses the stored vertex count, dropped vertices included: a count of 5 gives 2.5.
  mline.half_vertex_count = static_cast<float>(count) * 0.5f;
  mline.scale = static_cast<float>(scale);
  cad::Entity entity = tmpl;
  entity.set_geometry<cad::GeometryKind::mline>(std::move(mline));
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
