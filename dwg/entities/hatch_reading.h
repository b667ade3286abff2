#pragma once

#include <cstdint>
#include <vector>

#include "cad/bounding_box.h"
#include "cad/geometry.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"

namespace dwg {

// Where reading a hatch stopped; the numbers are the stages of its debug line.
enum class HatchFailure : int {
  none = 0,
  gradient = 1,
  path_count = 2,
  too_many_paths = 3,
  edge_list = 4,
  edge_type = 5,
  polyline_path = 6,
  tail = 7,
  // Abandoned without a debug line.
  spline_overflow = 8,
};

// The gradient block (R2004 and later): always present, its settings stored
// when its first field marks the fill as a gradient.
HatchFailure read_hatch_gradient(BitReader& reader, const VersionFeatures& version,
                                 cad::HatchGeometry& hatch);

// What the boundary paths give: the paths that make rings, the box of those
// rings, whether any path was derived (which adds a pixel size after the
// pattern), and room for one ring.
struct HatchBoundary {
  std::vector<cad::HatchLoop> loops;
  cad::BoundingBox bounds;
  bool has_derived_path = false;
  std::vector<cad::Point3f> ring;
};

// The path count and every boundary path, each tried as a ring in the
// coordinates of `hatch`.
HatchFailure read_hatch_boundary(BitReader& reader, const VersionFeatures& version,
                                 const cad::HatchGeometry& hatch, HatchBoundary& boundary);

// Style, pattern type, pattern definition (unless solid), pixel size and seed
// points; keeps the pattern angle and scale.
HatchFailure read_hatch_pattern(BitReader& reader, bool has_derived_path,
                                cad::HatchGeometry& hatch);

}  // namespace dwg
