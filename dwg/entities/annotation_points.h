#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cad/point3f.h"
#include "dwg/container/raw_probes.h"

namespace dwg {

// Heuristics that pick annotation coordinates and text out of raw probe
// results. Distances are planar (x and y) in single precision.

// The planar distance of two points.
float planar_distance(const cad::Point3f& a, const cad::Point3f& b);

// The first finite pair with both magnitudes in [100, 1e6].
std::optional<cad::Point3f> note_anchor(const std::vector<DoublePair>& pairs);

// The string with the most letters (the longer on ties) among those with at
// least 8 letters, mostly printable, and holding a space or a "\P" break;
// empty when none qualifies.
std::string best_note_text(const std::vector<std::string>& strings);

// The pairs with both magnitudes in [100, 1e6], each at least 1 from the
// points taken before it; from 4 points on, outliers beyond 10 median
// deviations are dropped unless that leaves fewer than 2. At most `max`.
std::vector<cad::Point3f> collect_plausible_points(const std::vector<DoublePair>& pairs,
                                                   std::uint64_t max);

// The median of the points' nearest-neighbour distances; 50 when there is
// none.
float median_neighbour_distance(const std::vector<cad::Point3f>& points);

// A leader through the plausible points: from the most isolated one to its
// nearest neighbours in turn, at most 8 points, lengthened to 400 when
// shorter. Empty when fewer than 2 points result.
std::vector<cad::Point3f> build_leader_path(const std::vector<DoublePair>& pairs);

// The medoid of the best dense cluster as the bubble centre and the path
// point nearest to it (beyond a minimum distance) as its target; false, with
// nothing changed, for a path of fewer than 2 points.
bool locate_datum_bubble(const std::vector<DoublePair>& pairs,
                         const std::vector<cad::Point3f>& path, cad::Point3f& centre,
                         cad::Point3f& target);

// 8% of the centre-target distance within [12, 60]; 28 when that distance
// is not positive.
float bubble_radius(const cad::Point3f& centre, const cad::Point3f& target);

}  // namespace dwg
