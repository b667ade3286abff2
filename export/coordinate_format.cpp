/*
 * Writes transformed points as text of "[x,y]" pairs in float32 and rejects any coordinate that is
 * not a finite float32 after the transform. CoordinateList builds "[[x,y],...]" over several add
 * calls. It opens the bracket once, writes the first point bare and later ones after a comma, and
 * keeps the first and last point so a closed list can be closed. Through a TextChunk it writes;
 * given a null string it only sums the byte length by formatting each point into a local buffer.
 * An exactly-identity transform lets points skip the double arithmetic. DistinctPositions counts
 * written positions up to a small limit by comparing their float32 pairs.
 */
#include "export/coordinate_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "export/float32_narrowing.h"
#include "export/number_format.h"
#include "export/text_chunk.h"

namespace dwg {

namespace {

// Two numbers plus the two brackets and the comma.
constexpr std::size_t kMaxPositionChars = 2 * kMaxNumberChars + 3;

// The value as a float32; throws where narrow_to_float32 would give an
// infinity or a NaN.
float checked_coordinate(double value) {
  // The negated comparison makes a NaN throw too, since any comparison with NaN is false.
  if (!(std::fabs(value) < kFloat32Overflow)) throw InvalidCoordinate();
  return static_cast<float>(value);
}

using WrittenPosition = DistinctPositions::Position;

WrittenPosition written_position(const cad::Point3f& p, const AffineTransform& xf) {
  // The transform is applied in double and narrowed only afterwards; e.g. x = 1e30 with m0 = 1e-20
  // and the other terms zero is written as 1e10.
  return {checked_coordinate(xf.m0 * p.x + xf.m2 * p.y + xf.m4),
          checked_coordinate(xf.m1 * p.x + xf.m3 * p.y + xf.m5)};
}

// The default transform, its zeros positive; the point through it is the
// point itself, -0 made 0 by the added +0.
bool is_identity(const AffineTransform& xf) {
  // Comparing bits tells -0.0 from 0.0, so a transform holding a negative zero takes the general
  // path.
  const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
  const AffineTransform identity;
  return bits(xf.m0) == bits(identity.m0) && bits(xf.m1) == bits(identity.m1) &&
         bits(xf.m2) == bits(identity.m2) && bits(xf.m3) == bits(identity.m3) &&
         bits(xf.m4) == bits(identity.m4) && bits(xf.m5) == bits(identity.m5);
}

// A float's coordinate through the identity: the same bytes and throws as
// the general sum.
float identity_coordinate(float value) {
  // Infinities and NaNs throw here just as checked_coordinate would throw on the general sum.
  if (!std::isfinite(value)) throw InvalidCoordinate();
  return value + 0.0f;
}

WrittenPosition identity_position(const cad::Point3f& p) {
  return {identity_coordinate(p.x), identity_coordinate(p.y)};
}

// Writes "[x,y]" of a position; returns the end.
char* write_position(char* out, const WrittenPosition& position) {
  *out++ = '[';
  out = write_coordinate_number(out, position.x);
  *out++ = ',';
  out = write_coordinate_number(out, position.y);
  *out++ = ']';
  return out;
}

char* write_position(char* out, const cad::Point3f& p, const AffineTransform& xf) {
  return write_position(out, written_position(p, xf));
}

// Writes ",[x,y]" of each point; returns the end.
template <bool Identity>
char* write_positions(char* out, std::span<const cad::Point3f> points, const AffineTransform& xf) {
  for (const cad::Point3f& point : points) {
    *out++ = ',';
    // Identity is a template parameter, so the choice is fixed for the whole loop rather than
    // tested per point.
    out = write_position(out, Identity ? identity_position(point) : written_position(point, xf));
  }
  return out;
}

}  // namespace

InvalidCoordinate::InvalidCoordinate() : std::runtime_error("Invalid CAD coordinate") {}

void put_point_text(TextChunk& text, const cad::Point3f& point, const AffineTransform& transform) {
  // If InvalidCoordinate is thrown, commit is never reached for this point.
  text.commit(write_position(text.room(kMaxPositionChars), point, transform));
}

void CoordinateList::note_ends(std::span<const cad::Point3f> points) {
  // Only the list's first chunk sets first_, while every chunk moves last_; callers must pass a
  // non-empty span, because front and back need an element.
  if (positions_ == 0) first_ = points.front();
  last_ = points.back();
  positions_ += points.size();
}

bool CoordinateList::needs_closing() const {
  // Exact comparison; a NaN makes the points differ.
  return closed_ && positions_ > 0 && !(first_ == last_);
}

void CoordinateList::add(TextChunk& text, std::span<const cad::Point3f> points) {
  if (!opened_) {
    text.put("[");
    opened_ = true;
  }
  // An empty chunk still opens the list but leaves the end points and the count alone.
  if (points.empty()) return;
  std::size_t i = 0;
  // The list's very first point has no leading comma, so it is written on its own; every later
  // point gets one from write_positions.
  if (positions_ == 0) {
    text.commit(write_position(text.room(kMaxPositionChars), points[0], transform_));
    i = 1;
  }
  // Points go out in parts of at most this many, so each room request stays within
  // TextChunk::kChars.
  constexpr std::size_t kPerRoom = TextChunk::kChars / (kMaxPositionChars + 1);
  const bool identity = is_identity(transform_);
  while (i < points.size()) {
    const std::span<const cad::Point3f> part =
        points.subspan(i, std::min(kPerRoom, points.size() - i));
    char* at = text.room(part.size() * (kMaxPositionChars + 1));
    text.commit(identity ? write_positions<true>(at, part, transform_)
                         : write_positions<false>(at, part, transform_));
    i += part.size();
  }
  note_ends(points);
}

void CoordinateList::finish(TextChunk& text) {
  // The closing point goes through add like any other, so it gets its comma and is counted in
  // positions_.
  if (needs_closing()) add(text, {&first_, 1});
  // A list that was never added to still writes its opening bracket, giving "[]".
  if (!opened_) text.put("[");
  text.put("]");
}

void CoordinateList::measure(std::span<const cad::Point3f> points) {
  if (!opened_) {
    ++length_;
    opened_ = true;
  }
  if (points.empty()) return;
  // Each point is formatted here only to learn its length.
  char text[kMaxPositionChars];
  for (const cad::Point3f& point : points) {
    length_ += static_cast<std::uint64_t>(write_position(text, point, transform_) - text);
  }
  // One comma per point except the list's first; e.g. a first chunk of 3 points adds 2, and a
  // later chunk of 3 adds 3.
  length_ += positions_ > 0 ? points.size() : points.size() - 1;  // the commas
  note_ends(points);
}

void CoordinateList::add(std::string* out, std::span<const cad::Point3f> points) {
  if (out == nullptr) {
    measure(points);
    return;
  }
  const std::size_t start = out->size();
  TextChunk text(*out);
  add(text, points);
  // The length is how far the string grew once the chunk is flushed, so it includes the brackets
  // and commas.
  length_ += text.flush().size() - start;
}

void CoordinateList::finish(std::string* out) {
  if (out == nullptr) {
    if (needs_closing()) measure({&first_, 1});
    // One byte for "]", or two for "[]" when nothing opened the list.
    length_ += opened_ ? 1 : 2;
    return;
  }
  const std::size_t start = out->size();
  TextChunk text(*out);
  finish(text);
  length_ += text.flush().size() - start;
}

void put_coordinates(TextChunk& text, std::span<const cad::Point3f> points,
                     const AffineTransform& transform, bool closed) {
  CoordinateList list(transform, closed);
  list.add(text, points);
  list.finish(text);
}

void DistinctPositions::add(std::span<const cad::Point3f> points,
                            const AffineTransform& transform) {
  for (const cad::Point3f& point : points) {
    // Once the limit is reached the remaining points are not transformed, so even invalid ones
    // cannot throw.
    if (count_ == kDistinctPositionsCounted) return;
    const WrittenPosition position = written_position(point, transform);
    if (std::find(seen_.begin(), seen_.begin() + count_, position) != seen_.begin() + count_) {
      continue;
    }
    // The last distinct position is counted but not stored, since nothing is compared against it
    // afterwards; e.g. with a limit of 3 only two positions are kept.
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
  // Both wrappers write into a fresh string and flush the chunk before returning it.
  TextChunk text(out);
  put_point_text(text, point, transform);
  text.flush();
  return out;
}

std::string format_coordinates(std::span<const cad::Point3f> points,
                               const AffineTransform& transform, bool closed) {
  std::string out;
  TextChunk text(out);
  put_coordinates(text, points, transform, closed);
  text.flush();
  return out;
}

}  // namespace dwg
