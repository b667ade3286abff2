// Polygon meshes and polyface meshes, drawn as one line entity per edge.
#include <cmath>
#include <utility>
#include <vector>

#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/half_float.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxMeshSide = 10'000;
constexpr std::uint32_t kMaxPfaceCount = 100'000;
constexpr std::uint32_t kMinFaceIndices = 3;
constexpr std::uint32_t kMaxFaceIndices = 10'000;
constexpr std::uint64_t kMinBitsBeforeFaces = 136;
constexpr std::uint64_t kHalfPointBits = 48;
constexpr std::uint64_t kHalfPointSlackBits = 20;
constexpr std::uint64_t kMinBlBits = 2;

cad::Point3f plain(const Vec3d& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

void add_edge(const cad::Entity& tmpl, cad::EntitySink& sink, const cad::Point3f& start,
              const cad::Point3f& end) {
  cad::Entity entity = tmpl;
  const cad::LineGeometry& line = entity.set_geometry<cad::GeometryKind::line>({start, end});
  entity.bounds = line_bounds(line);
  sink.add_entity(std::move(entity));
}

bool in_range(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
  return value >= low && value <= high;
}

// 3BD points, stopping at the first reader error.
std::vector<cad::Point3f> read_points(BitReader& reader, std::uint64_t count) {
  std::vector<cad::Point3f> points;
  points.reserve(fitting_count(reader, count, kMin3bdBits));
  for (std::uint64_t i = 0; i < count && !reader.has_error(); ++i) {
    points.push_back(plain(reader.read_3bd()));
  }
  return points;
}

// Three half floats per point, stopping at the first reader error.
std::vector<cad::Point3f> read_half_points(BitReader& reader, std::uint64_t count) {
  std::vector<cad::Point3f> points;
  points.reserve(fitting_count(reader, count, kHalfPointBits));
  for (std::uint64_t i = 0; i < count && !reader.has_error(); ++i) {
    const float x = half_to_float(reader.read_rs());
    const float y = half_to_float(reader.read_rs());
    const float z = half_to_float(reader.read_rs());
    points.push_back({x, y, z});
  }
  return points;
}

// One face's indices into `vertex_count` vertices, zero-based; indices out
// of range are left out. False when the face cannot be read.
bool read_face(BitReader& reader, std::uint32_t vertex_count, std::vector<std::uint32_t>& face) {
  const std::uint32_t k = reader.read_bl();
  if (reader.has_error() || !in_range(k, kMinFaceIndices, kMaxFaceIndices)) return false;
  face.reserve(fitting_count(reader, k, kMinBlBits));
  for (std::uint32_t i = 0; i < k && !reader.has_error(); ++i) {
    const std::uint32_t v = reader.read_bl();
    if (v >= 1 && v <= vertex_count) face.push_back(v - 1);
  }
  return true;
}

std::vector<std::vector<std::uint32_t>> read_faces(BitReader& reader, std::uint32_t face_count,
                                                   std::uint32_t vertex_count) {
  std::vector<std::vector<std::uint32_t>> faces;
  if (reader.remaining_bits() < kMinBitsBeforeFaces) return faces;
  faces.reserve(fitting_count(reader, face_count, kMinBlBits));
  for (std::uint32_t f = 0; f < face_count && !reader.has_error(); ++f) {
    std::vector<std::uint32_t> face;
    if (!read_face(reader, vertex_count, face)) break;
    faces.push_back(std::move(face));
  }
  return faces;
}

}  // namespace

void EntityDecoder::decode_polyline_mesh(const cad::Entity& tmpl, cad::EntitySink& sink) {
  reader_.read_bs();  // flags
  const std::uint32_t m = reader_.read_bl();
  const std::uint32_t n = reader_.read_bl();
  if (reader_.has_error() || !in_range(m, 1, kMaxMeshSide) || !in_range(n, 1, kMaxMeshSide)) {
    return;
  }
  const std::vector<cad::Point3f> points = read_points(reader_, static_cast<std::uint64_t>(m) * n);
  if (reader_.has_error()) return;
  const auto at = [&](std::uint64_t row, std::uint64_t column) -> const cad::Point3f& {
    return points[static_cast<std::size_t>(row * n + column)];
  };
  for (std::uint32_t i = 0; i < m; ++i) {
    for (std::uint32_t j = 0; j + 1 < n; ++j) add_edge(tmpl, sink, at(i, j), at(i, j + 1));
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = 0; j + 1 < m; ++j) add_edge(tmpl, sink, at(j, i), at(j + 1, i));
  }
}

void EntityDecoder::decode_polyface(const cad::Entity& tmpl, cad::EntitySink& sink,
                                    const VersionFeatures& version) {
  std::uint32_t nv = reader_.read_bl();
  const std::uint32_t nf = reader_.read_bl();
  if (reader_.has_error() || !in_range(nv, 1, kMaxPfaceCount) || !in_range(nf, 1, kMaxPfaceCount)) {
    return;
  }
  std::vector<cad::Point3f> vertices;
  if (version.from_r2010) {
    const std::uint64_t left = reader_.remaining_bits();
    const std::uint64_t fit =
        left > kHalfPointSlackBits ? (left - kHalfPointSlackBits) / kHalfPointBits : 0;
    if (fit != 0 && fit < nv) nv = static_cast<std::uint32_t>(fit);
    vertices = read_half_points(reader_, nv);
  } else {
    vertices = read_points(reader_, nv);
  }
  if (reader_.has_error()) return;
  const auto faces = read_faces(reader_, nf, nv);
  if (reader_.has_error()) return;
  for (const std::vector<std::uint32_t>& face : faces) {
    if (face.size() < kMinFaceIndices) continue;
    for (std::size_t t = 1; t < face.size(); ++t) {
      add_edge(tmpl, sink, vertices[face[t - 1]], vertices[face[t]]);
    }
    add_edge(tmpl, sink, vertices[face.back()], vertices[face.front()]);
  }
}

float half_to_float(std::uint16_t bits) {
  const bool negative = (bits & 0x8000u) != 0;
  const int exponent = (bits >> 10) & 0x1F;
  const float mantissa = static_cast<float>(bits & 0x3FFu) / 1024.0f;
  float value = 0.0f;
  if (exponent == 31) {
    value = 1e9f;
  } else if (exponent == 0) {
    value = mantissa;
  } else {
    value = std::ldexp(1.0f + mantissa, exponent - 15);
  }
  return negative ? -value : value;
}

}  // namespace dwg
