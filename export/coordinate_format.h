#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "cad/point3f.h"
#include "export/affine_transform.h"
#include "export/text_chunk.h"

namespace dwg {

// A coordinate that is not a finite float32; the writer skips the entity that
// has it.
class InvalidCoordinate : public std::runtime_error {
 public:
  InvalidCoordinate();
};

// Puts "[x,y]" of the transformed point; throws InvalidCoordinate when
// either coordinate is not a finite float32.
void put_point_text(TextChunk& text, const cad::Point3f& point, const AffineTransform& transform);

// The text "[[x,y],...]" of points given a chunk at a time; a closed list
// whose first and last points differ gets the first point once more. Each
// call appends to `out`, or, with none, only counts the length; the calls with
// a TextChunk do not count it. Throws InvalidCoordinate like the above.
class CoordinateList {
 public:
  CoordinateList(const AffineTransform& transform, bool closed)
      : transform_(transform), closed_(closed) {}

  void add(std::string* out, std::span<const cad::Point3f> points);
  void finish(std::string* out);
  void add(TextChunk& text, std::span<const cad::Point3f> points);
  void finish(TextChunk& text);
  // The bytes of what was added and finished.
  std::uint64_t length() const { return length_; }

 private:
  void measure(std::span<const cad::Point3f> points);
  void note_ends(std::span<const cad::Point3f> points);
  bool needs_closing() const;

  const AffineTransform& transform_;
  bool closed_;
  bool opened_ = false;
  std::uint64_t positions_ = 0;
  std::uint64_t length_ = 0;
  cad::Point3f first_{};
  cad::Point3f last_{};
};

// Puts the CoordinateList of the points.
void put_coordinates(TextChunk& text, std::span<const cad::Point3f> points,
                     const AffineTransform& transform, bool closed);

// How many different positions the points are written as, counted up to
// kDistinctPositionsCounted: positions alike as numbers are one. Points are
// given a chunk at a time; once the count is reached no more are read.
// Throws InvalidCoordinate like the above for a point it reads.
inline constexpr std::size_t kDistinctPositionsCounted = 3;
class DistinctPositions {
 public:
  void add(std::span<const cad::Point3f> points, const AffineTransform& transform);
  std::size_t count() const { return count_; }

  // A transformed point as it is written; positions alike as numbers are one
  // (ten digits tell every float32 apart; -0 is 0).
  struct Position {
    float x;
    float y;

    bool operator==(const Position&) const = default;
  };

 private:
  std::array<Position, kDistinctPositionsCounted - 1> seen_{};
  std::size_t count_ = 0;
};

std::size_t distinct_positions(std::span<const cad::Point3f> points,
                               const AffineTransform& transform);

// The texts of the two above.
std::string format_point(const cad::Point3f& point, const AffineTransform& transform);
std::string format_coordinates(std::span<const cad::Point3f> points,
                               const AffineTransform& transform, bool closed);

}  // namespace dwg
