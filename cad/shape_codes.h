#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cad/point3f.h"

namespace cad {

struct ShxFont;

// One glyph's outline holds at most this many points; further points are
// not appended (nor their markers).
constexpr std::size_t kMaxGlyphPoints = 65536;
// Pushes beyond this depth of the saved-point stack are ignored.
constexpr std::size_t kMaxShapeStackDepth = 64;

// Interprets one shape program into segments appended to `points` (pairs),
// never holding more than `max_points`; it ends once they hold that many.
// Subshapes come from the glyphs already in `font`, when given. Each code,
// operand group of a list and arc step takes one of `steps_left`; false when
// they ran out before the program ended.
bool run_shape_codes(const std::uint8_t* bytes, std::size_t length, std::vector<Point3f>& points,
                     std::vector<std::uint8_t>& segment_markers, const ShxFont* font,
                     std::size_t max_points, std::size_t& steps_left);

// Appends a quadratic curve from `start` to `end` bowed by `bulge` (a raw
// signed byte, 127 = half the chord) as `segments` point pairs.
void tessellate_bulge_arc(std::vector<Point3f>& points, const Point3f& start, const Point3f& end,
                          float bulge, std::int32_t segments);

}  // namespace cad
