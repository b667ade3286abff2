/*
 * Builds the transform that places an insert's block in its parent. Scale and rotation make the
 * linear part, and each grid cell shifts cell (0, 0) by whole column and row spacings along the
 * rotated axes.
 */
#include "export/insert_placement.h"

#include <cmath>

namespace dwg {

AffineTransform InsertPlacement::cell(std::int32_t row, std::int32_t column) const {
  const double e = w + column * column_spacing * a + row * row_spacing * c;
  const double f = x + column * column_spacing * b + row * row_spacing * d;
  return AffineTransform{a, b, c, d, e, f};
}

InsertPlacement placement_of(const cad::InsertGeometry& insert, const cad::Point3f& base) {
  const float cosine = std::cos(insert.rotation);
  const float sine = std::sin(insert.rotation);
  const double sx = insert.scale_x;
  const double sy = insert.scale_y;
  InsertPlacement p{};
  p.a = sx * cosine;
  p.b = sx * sine;
  p.c = -sy * sine;
  p.d = sy * cosine;
  // The translation maps the block's base point onto the insertion point: with base (1, 0), no
  // rotation and scale 2, w is insertion.x minus 2.
  p.w = insert.insertion.x - (base.x * p.a + base.y * p.c);
  p.x = insert.insertion.y - (base.x * p.b + base.y * p.d);
  p.column_spacing = insert.column_spacing;
  p.row_spacing = insert.row_spacing;
  return p;
}

}  // namespace dwg
