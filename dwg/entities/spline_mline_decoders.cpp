// SPLINE and MLINE: decoded into the model, not drawn by the writer.
#include <cmath>
#include <utility>
#include <vector>

#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxDegree = 32;
constexpr std::uint32_t kMaxSplineCount = 100'000;
constexpr double kSplinePointLimit = 1e8;
constexpr double kMaxWeight = 1e6;
constexpr std::uint32_t kKnotParameterCustom = 15;
constexpr std::uint32_t kScenarioControlPoints = 1;
constexpr std::uint32_t kScenarioFitPoints = 2;

constexpr std::uint16_t kMaxMlineLines = 32;
constexpr std::uint16_t kDefaultMlineLines = 2;
constexpr std::uint32_t kMaxMlineVertices = 1'000'000;
constexpr std::uint16_t kMaxMlineParameters = 31;
constexpr double kMaxLineOffset = 10.0;
constexpr double kMlineCoordinateLimit = 1e9;

cad::Point3f plain(const Vec3d& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

cad::Point3f clamped(const Vec3d& p) {
  return {clamp_to_float(p.x), clamp_to_float(p.y), clamp_to_float(p.z)};
}

bool within(const Vec3d& p, double limit) {
  for (const double v : {p.x, p.y, p.z}) {
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
  }
  return true;
}

// Knots, then control points each with its weight when weighted.
void read_control_points(BitReader& reader, cad::SplineGeometry& spline) {
  spline.rational = reader.read_b();
  spline.closed = reader.read_b();
  spline.periodic = reader.read_b();
  reader.read_bd();  // knot tolerance
  reader.read_bd();  // control tolerance
  const std::uint32_t knots = reader.read_bl();
  const std::uint32_t controls = reader.read_bl();
  const bool weighted = reader.read_b();
  if (reader.has_error() || knots > kMaxSplineCount || controls > kMaxSplineCount) return;
  spline.knots.reserve(fitting_count(reader, knots, kMinBdBits));
  for (std::uint32_t i = 0; i < knots && !reader.has_error(); ++i) {
    spline.knots.push_back(static_cast<float>(reader.read_bd()));
  }
  spline.control_points.reserve(fitting_count(reader, controls, kMin3bdBits));
  for (std::uint32_t i = 0; i < controls && !reader.has_error(); ++i) {
    const Vec3d p = reader.read_3bd();
    const bool kept = within(p, kSplinePointLimit);
    if (kept) spline.control_points.push_back(plain(p));
    if (!weighted) continue;
    const double w = reader.read_bd();
    if (kept)
      spline.weights.push_back(std::isfinite(w) && w > 0.0 && w < kMaxWeight ? static_cast<float>(w)
                                                                             : 1.0f);
  }
}

void read_fit_points(BitReader& reader, cad::SplineGeometry& spline) {
  spline.fit_tolerance = clamp_to_float(reader.read_bd());
  spline.start_tangent = clamped(reader.read_3bd());
  spline.end_tangent = clamped(reader.read_3bd());
  const std::uint32_t count = reader.read_bl();
  if (reader.has_error() || count > kMaxSplineCount) return;
  spline.fit_points.reserve(fitting_count(reader, count, kMin3bdBits));
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) {
    const Vec3d p = reader.read_3bd();
    if (within(p, kSplinePointLimit)) spline.fit_points.push_back(plain(p));
  }
}

}  // namespace

void EntityDecoder::decode_spline(const cad::Entity& tmpl, cad::EntitySink& sink,
                                  const VersionFeatures& version) {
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
  if (reader_.has_error() || degree > kMaxDegree ||
      (scenario != kScenarioControlPoints && scenario != kScenarioFitPoints)) {
    return;
  }
  cad::SplineGeometry spline;
  spline.degree = static_cast<std::int32_t>(degree);
  if (scenario == kScenarioControlPoints) {
    read_control_points(reader_, spline);
  } else {
    read_fit_points(reader_, spline);
  }
  if (reader_.has_error() || (spline.control_points.size() < 2 && spline.fit_points.size() < 2)) {
    return;
  }
  cad::Entity entity = tmpl;
  entity.bounds = spline_bounds(spline);
  entity.set_geometry<cad::GeometryKind::spline>(std::move(spline));
  sink.add_entity(std::move(entity));
}

void EntityDecoder::decode_mline(const cad::Entity& tmpl, cad::EntitySink& sink,
                                 const VersionFeatures&) {
  cad::MLineGeometry mline;
  const double scale = reader_.read_bd();
  reader_.read_bs();
  reader_.read_bs();
  reader_.read_bd();
  reader_.read_bd();
  const std::uint16_t lines = reader_.read_bs();
  mline.line_count = lines >= 1 && lines <= kMaxMlineLines ? lines : kDefaultMlineLines;
  for (std::int32_t i = 0; i < mline.line_count; ++i) {
    const double offset = reader_.read_bd();
    reader_.read_bd();
    reader_.read_b();
    const double color = reader_.read_bd();
    const double stored = std::fabs(offset) <= kMaxLineOffset
                              ? offset * scale
                              : static_cast<double>(i - mline.line_count / 2) * scale;
    mline.line_offsets.push_back(static_cast<float>(stored));
    mline.line_colors.push_back(
        color >= 1.0 && color <= 255.0 ? static_cast<std::int32_t>(std::lround(color)) : 0);
  }
  const std::uint16_t parameters = reader_.read_bs();
  if (parameters >= 1 && parameters <= kMaxMlineParameters) {
    for (std::uint16_t i = 0; i < parameters; ++i) reader_.read_bd();
  }
  mline.closed = reader_.read_b();
  reader_.read_bs();
  const std::uint32_t count = reader_.read_bl();
  if (reader_.has_error() || count < 1 || count > kMaxMlineVertices) return;
  std::vector<cad::Point3f> vertices;
  vertices.reserve(fitting_count(reader_, count, kMin3bdBits));
  for (std::uint32_t i = 0; i < count && !reader_.has_error(); ++i) {
    const Vec3d p = reader_.read_3bd();
    if (std::isfinite(p.z) && std::fabs(p.x) <= kMlineCoordinateLimit &&
        std::fabs(p.y) <= kMlineCoordinateLimit) {
      vertices.push_back(plain(p));
    }
  }
  if (reader_.has_error() || vertices.size() < 2) return;
  mline.first_point = sink.add_points(vertices.data(), vertices.size());
  mline.point_count = static_cast<std::int32_t>(vertices.size());
  mline.half_vertex_count = static_cast<float>(count) * 0.5f;
  mline.scale = static_cast<float>(scale);
  cad::Entity entity = tmpl;
  entity.set_geometry<cad::GeometryKind::mline>(std::move(mline));
  sink.add_entity(std::move(entity));
}

}  // namespace dwg
