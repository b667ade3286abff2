#include "export/coordinate_format.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "export/float32_narrowing.h"
#include "export/number_format.h"
#include "export/text_chunk.h"

namespace dwg {

namespace {

constexpr std::size_t kMaxPositionChars = 2 * kMaxNumberChars + 3;

// The value as a float32; throws where narrow_to_float32 would give an
// infinity or a NaN.
float checked_coordinate(double value) {
  if (!(std::fabs(value) < kFloat32Overflow)) throw InvalidCoordinate();
  return static_cast<float>(value);
}

// A transformed point as it is written; positions alike as numbers are one
// (ten digits tell every float32 apart; -0 is 0).
struct WrittenPosition {
  float x;
  float y;

  bool operator==(const WrittenPosition&) const = default;
};

WrittenPosition written_position(const cad::Point3f& p, const AffineTransform& xf) {
  return {checked_coordinate(xf.m0 * p.x + xf.m2 * p.y + xf.m4),
          checked_coordinate(xf.m1 * p.x + xf.m3 * p.y + xf.m5)};
}

// Writes "[x,y]" of the transformed point; returns the end.
char* write_position(char* out, const cad::Point3f& p, const AffineTransform& xf) {
  const WrittenPosition position = written_position(p, xf);
  *out++ = '[';
  out = write_coordinate_number(out, position.x);
  *out++ = ',';
  out = write_coordinate_number(out, position.y);
  *out++ = ']';
  return out;
}

}  // namespace

InvalidCoordinate::InvalidCoordinate() : std::runtime_error("Invalid CAD coordinate") {}

void append_point_text(std::string& out, const cad::Point3f& point,
                       const AffineTransform& transform) {
  char text[kMaxPositionChars];
  out.append(text, write_position(text, point, transform));
}

void append_coordinates(std::string& out, std::span<const cad::Point3f> points,
                        const AffineTransform& transform, bool closed) {
  TextChunk chunk(out);
  chunk.put("[");
  bool first = true;
  const auto add = [&](const cad::Point3f& point) {
    char* at = chunk.room(kMaxPositionChars + 1);
    if (!first) *at++ = ',';
    first = false;
    chunk.commit(write_position(at, point, transform));
  };
  for (const cad::Point3f& point : points) add(point);
  // Exact comparison; a NaN makes the points differ.
  if (closed && !points.empty() && !(points.front() == points.back())) add(points.front());
  chunk.put("]");
  chunk.flush();
}

std::size_t distinct_positions(std::span<const cad::Point3f> points,
                               const AffineTransform& transform) {
  std::array<WrittenPosition, kDistinctPositionsCounted - 1> seen{};
  std::size_t count = 0;
  for (const cad::Point3f& point : points) {
    const WrittenPosition position = written_position(point, transform);
    if (std::find(seen.begin(), seen.begin() + count, position) != seen.begin() + count) continue;
    if (count == seen.size()) return kDistinctPositionsCounted;
    seen[count++] = position;
  }
  return count;
}

std::string format_point(const cad::Point3f& point, const AffineTransform& transform) {
  std::string out;
  append_point_text(out, point, transform);
  return out;
}

std::string format_coordinates(std::span<const cad::Point3f> points,
                               const AffineTransform& transform, bool closed) {
  std::string out;
  append_coordinates(out, points, transform, closed);
  return out;
}

}  // namespace dwg
