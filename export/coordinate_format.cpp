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

using WrittenPosition = DistinctPositions::Position;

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

void CoordinateList::put(std::string* out, std::string_view text) {
  length_ += text.size();
  if (out != nullptr) out->append(text);
}

void CoordinateList::add(std::string* out, std::span<const cad::Point3f> points) {
  if (!opened_) {
    put(out, "[");
    opened_ = true;
  }
  if (points.empty()) return;
  if (positions_ == 0) first_ = points.front();
  last_ = points.back();
  if (out == nullptr) {
    char text[kMaxPositionChars];
    for (const cad::Point3f& point : points) {
      length_ += static_cast<std::uint64_t>(write_position(text, point, transform_) - text);
    }
    length_ += positions_ > 0 ? points.size() : points.size() - 1;  // the commas
    positions_ += points.size();
    return;
  }
  TextChunk chunk(*out);
  const std::size_t start = out->size();
  for (const cad::Point3f& point : points) {
    char* at = chunk.room(kMaxPositionChars + 1);
    if (positions_++ > 0) *at++ = ',';
    chunk.commit(write_position(at, point, transform_));
  }
  chunk.flush();
  length_ += out->size() - start;
}

void CoordinateList::finish(std::string* out) {
  // Exact comparison; a NaN makes the points differ.
  if (closed_ && positions_ > 0 && !(first_ == last_)) add(out, {&first_, 1});
  put(out, opened_ ? "]" : "[]");
}

void append_coordinates(std::string& out, std::span<const cad::Point3f> points,
                        const AffineTransform& transform, bool closed) {
  CoordinateList list(transform, closed);
  list.add(&out, points);
  list.finish(&out);
}

void DistinctPositions::add(std::span<const cad::Point3f> points,
                            const AffineTransform& transform) {
  for (const cad::Point3f& point : points) {
    if (count_ == kDistinctPositionsCounted) return;
    const WrittenPosition position = written_position(point, transform);
    if (std::find(seen_.begin(), seen_.begin() + count_, position) != seen_.begin() + count_) {
      continue;
    }
    if (count_ < seen_.size()) seen_[count_] = position;
    ++count_;
  }
}

std::size_t distinct_positions(std::span<const cad::Point3f> points,
                               const AffineTransform& transform) {
  DistinctPositions positions;
  positions.add(points, transform);
  return positions.count();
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
