#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include "cad/point3f.h"
#include "export/affine_transform.h"

namespace dwg {

// A coordinate that is not a finite float32; the writer skips the entity that
// has it.
class InvalidCoordinate : public std::runtime_error {
 public:
  InvalidCoordinate();
};

// Appends "[x,y]" of the transformed point; throws InvalidCoordinate when
// either coordinate is not a finite float32.
void append_point_text(std::string& out, const cad::Point3f& point,
                       const AffineTransform& transform);

// Appends "[[x,y],...]"; a closed list whose first and last points differ
// gets the first point once more.
void append_coordinates(std::string& out, std::span<const cad::Point3f> points,
                        const AffineTransform& transform, bool closed);

// How many different positions the points are written as, counted up to
// kDistinctPositionsCounted: positions alike as numbers are one. Throws
// InvalidCoordinate like the above for a point it reads.
inline constexpr std::size_t kDistinctPositionsCounted = 3;
std::size_t distinct_positions(std::span<const cad::Point3f> points,
                               const AffineTransform& transform);

// The texts of the two above.
std::string format_point(const cad::Point3f& point, const AffineTransform& transform);
std::string format_coordinates(std::span<const cad::Point3f> points,
                               const AffineTransform& transform, bool closed);

}  // namespace dwg
