#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "cad/geometry.h"
#include "cad/point3f.h"

namespace dwg {

// The vertices of a polyline in the point pool; none for a range outside it.
std::span<const cad::Point3f> polyline_vertices(const cad::PolylineGeometry& polyline,
                                                const std::vector<cad::Point3f>& pool);

// Polyline vertices with every bulged segment replaced by its arc, in steps of
// at most 5 degrees. A closed polyline gets no repeated first vertex.
std::vector<cad::Point3f> expand_bulges(std::span<const cad::Point3f> vertices,
                                        const std::vector<float>& bulges, bool closed);
// The number of points expand_bulges makes, without making them.
std::size_t expanded_point_count(std::span<const cad::Point3f> vertices,
                                 const std::vector<float>& bulges, bool closed);

inline constexpr std::size_t kCirclePoints = 72;

// 72 points around a circle, without the closing point.
using CircleRing = std::array<cad::Point3f, kCirclePoints>;
CircleRing circle_points(const cad::Point3f& center, float radius);

// The points of a counter-clockwise arc from start_angle to end_angle, in
// steps of at most 5 degrees (at least 2 steps); equal angles give a full turn.
std::vector<cad::Point3f> arc_points(const cad::ArcGeometry& arc);
std::size_t arc_point_count(const cad::ArcGeometry& arc);

}  // namespace dwg
