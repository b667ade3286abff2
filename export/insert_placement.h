#pragma once

#include <cstdint>

#include "cad/geometry.h"
#include "cad/point3f.h"
#include "export/affine_transform.h"

namespace dwg {

// Where an insert puts its block: the linear part from scale and rotation,
// the translation of grid cell (0, 0) and the grid spacing.
struct InsertPlacement {
  double a, b, c, d;  // linear part
  double w, x;        // translation of cell (0, 0)
  double column_spacing, row_spacing;

  // The block-to-parent transform of grid row `row`, column `column`.
  AffineTransform cell(std::int32_t row, std::int32_t column) const;
};

// How an insert places a block with the given base point.
InsertPlacement placement_of(const cad::InsertGeometry& insert, const cad::Point3f& base);

}  // namespace dwg
