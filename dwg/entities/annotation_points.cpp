/*
 * Turns coordinate-like double pairs scanned from annotation bodies into planar geometry: a note
 * anchor and text, a leader path, and a datum-target bubble. collect_plausible_points keeps pairs
 * whose coordinates both have magnitudes from 100 to 1e6, merges near-duplicates and drops
 * outliers by median absolute deviation. The median nearest-neighbour distance of the survivors
 * then scales the later thresholds. build_leader_path chains points greedily from the most
 * isolated one and stretches short paths to length 400. locate_datum_bubble scores dense clusters
 * to place the bubble centre and picks its target on the path; z is always 0.
 */
#include "dwg/entities/annotation_points.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

namespace dwg {

namespace {

// Magnitudes below 100 or above 1e6 are rejected as coordinates.
constexpr double kMinCoordinate = 100.0;
constexpr double kMaxCoordinate = 1e6;
// Sentinel above any real distance, meaning "no neighbour"; distances of 1e8 or more are left out
// of the spacing median.
constexpr float kNoDistance = 1e9f;
constexpr float kMaxNeighbourDistance = 1e8f;
// Spacing assumed when there are fewer than two points or no usable distance.
constexpr float kDefaultSpacing = 50.0f;
// Points more than 10 median absolute deviations out are dropped, and filtering runs only with 4
// or more points.
constexpr float kMaxDeviations = 10.0f;
constexpr std::size_t kMinPointsForFilter = 4;
constexpr std::uint64_t kLeaderPoints = 24;
constexpr std::uint64_t kClusterPoints = 64;
constexpr std::size_t kMaxPathPoints = 8;
constexpr float kMinLeaderLength = 400.0f;
constexpr std::size_t kMinNoteLetters = 8;

bool in_annotation_range(double value) {
  const double magnitude = std::fabs(value);
  // isfinite rejects NaN and infinities; for example, -250 passes, while 50 and 2e6 fail.
  return std::isfinite(value) && magnitude >= kMinCoordinate && magnitude <= kMaxCoordinate;
}

bool in_annotation_range(const DoublePair& pair) {
  return in_annotation_range(pair.x) && in_annotation_range(pair.y);
}

cad::Point3f planar_point(const DoublePair& pair) {
  return {static_cast<float>(pair.x), static_cast<float>(pair.y), 0.0f};
}

// The element at index n / 2 of the values in ascending order.
float median_of(std::vector<float> values) {
  // For an even count this gives the upper middle: {1,2,3,4} gives 3. Taking the vector by value
  // lets nth_element reorder a copy, and callers always pass at least one value.
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Each point's smallest distance to another point, kNoDistance when none.
std::vector<float> nearest_distances(const std::vector<cad::Point3f>& points) {
  std::vector<float> nearest(points.size(), kNoDistance);
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = 0; j < points.size(); ++j) {
      if (i == j) continue;
      const float d = planar_distance(points[i], points[j]);
      // NaN distances are skipped, so a lone point or one with only NaN distances keeps
      // kNoDistance.
      if (!std::isnan(d) && d < nearest[i]) nearest[i] = d;
    }
  }
  return nearest;
}

// The points within 10 median absolute deviations of the medians on both
// axes, in order.
std::vector<cad::Point3f> without_outliers(const std::vector<cad::Point3f>& points) {
  std::vector<float> xs;
  std::vector<float> ys;
  for (const cad::Point3f& p : points) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  const float mx = median_of(xs);
  const float my = median_of(ys);
  // median_of works on copies, so xs and ys stay aligned with points and can be reused for the
  // deviations.
  for (std::size_t i = 0; i < points.size(); ++i) {
    xs[i] = std::fabs(points[i].x - mx);
    ys[i] = std::fabs(points[i].y - my);
  }
  // The MAD is floored at 1. For x values {100,101,102,103,5000}, the median is 102 and the
  // deviations {2,1,0,1,4898} have median 1, so 5000 lies 4898 MADs out and is dropped.
  const float madx = std::max(1.0f, median_of(xs));
  const float mady = std::max(1.0f, median_of(ys));
  std::vector<cad::Point3f> kept;
  for (const cad::Point3f& p : points) {
    if (std::fabs(p.x - mx) / madx <= kMaxDeviations &&
        std::fabs(p.y - my) / mady <= kMaxDeviations) {
      kept.push_back(p);
    }
  }
  return kept;
}

float path_length(const std::vector<cad::Point3f>& path) {
  float length = 0.0f;
  for (std::size_t i = 1; i < path.size(); ++i) length += planar_distance(path[i - 1], path[i]);
  return length;
}

// Appends a point that makes a path shorter than 400 that long, along the
// direction from its first point to its last.
void lengthen_path(std::vector<cad::Point3f>& path) {
  const float length = path_length(path);
  // Written as !(length < 400) so that a NaN length also returns.
  if (!(length < kMinLeaderLength)) return;
  const cad::Point3f first = path.front();
  const cad::Point3f last = path.back();
  const float l = planar_distance(first, last);
  // If the path's ends are at most 1 apart there is no usable direction, and the path is left as
  // it is. Example: for (0,0)->(300,0), the length is 300 and the extra is 100, so (400,0) is
  // appended.
  if (!std::isfinite(l) || l <= 1.0f) return;
  const float extra = kMinLeaderLength - length;
  path.push_back(
      {last.x + (last.x - first.x) / l * extra, last.y + (last.y - first.y) / l * extra, 0.0f});
}

// The index of the most isolated point; the first on ties, 0 when no point
// has a neighbour distance above 0.
std::size_t most_isolated(const std::vector<cad::Point3f>& points) {
  const std::vector<float> nearest = nearest_distances(points);
  std::size_t start = 0;
  float best = 0.0f;
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    // Strict > keeps the first of equal maxima.
    if (nearest[i] > best) {
      best = nearest[i];
      start = i;
    }
  }
  return start;
}

// The untaken point nearest to `from`; points.size() when none lies nearer
// than kNoDistance.
std::size_t nearest_untaken(const std::vector<cad::Point3f>& points, const std::vector<bool>& taken,
                            const cad::Point3f& from, float& distance) {
  std::size_t found = points.size();
  distance = kNoDistance;
  for (std::size_t j = 0; j < points.size(); ++j) {
    if (taken[j]) continue;
    const float d = planar_distance(from, points[j]);
    // Strict < against kNoDistance means points at distance 1e9 or more, or at NaN distance, are
    // never picked.
    if (d < distance) {
      distance = d;
      found = j;
    }
  }
  return found;
}

float clamped(float value, float low, float high) {
  return std::min(std::max(value, low), high);
}

// A dense cluster around one point: its medoid and size, and the distance
// from its centre point to the farthest member.
struct Cluster {
  cad::Point3f medoid;
  std::size_t size = 0;
  float spread = 0.0f;
};

Cluster cluster_around(const std::vector<cad::Point3f>& points, const cad::Point3f& p,
                       float radius) {
  std::vector<cad::Point3f> members;
  Cluster cluster;
  for (const cad::Point3f& q : points) {
    const float d = planar_distance(p, q);
    // The point p itself joins at distance 0, and non-finite distances are skipped.
    if (!std::isfinite(d) || d > radius) continue;
    members.push_back(q);
    cluster.spread = std::max(cluster.spread, d);
  }
  cluster.size = members.size();
  float best_sum = 0.0f;
  for (std::size_t i = 0; i < members.size(); ++i) {
    float sum = 0.0f;
    for (const cad::Point3f& q : members) {
      const float d = planar_distance(members[i], q);
      if (std::isfinite(d)) sum += d;
    }
    // The medoid is the member with the smallest summed distance to the others, with the first one
    // winning ties.
    if (i == 0 || sum < best_sum) {
      best_sum = sum;
      cluster.medoid = members[i];
    }
  }
  return cluster;
}

// The path point nearest to `from` among those farther than `min_distance`;
// false when there is none.
bool nearest_path_point(const std::vector<cad::Point3f>& path, const cad::Point3f& from,
                        float min_distance, cad::Point3f& found, float& distance) {
  bool any = false;
  distance = kNoDistance;
  for (const cad::Point3f& q : path) {
    const float d = planar_distance(from, q);
    // Path points within min_distance of from are excluded, so a path point sitting in the cluster
    // is not chosen as the target.
    if (std::isfinite(d) && d > min_distance && d < distance) {
      distance = d;
      found = q;
      any = true;
    }
  }
  return any;
}

}  // namespace

float planar_distance(const cad::Point3f& a, const cad::Point3f& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  // z is ignored, so all distances are measured in the xy plane.
  return std::sqrt(dx * dx + dy * dy);
}

std::optional<cad::Point3f> note_anchor(const std::vector<DoublePair>& pairs) {
  // Returns the first in-range pair in scan order, with no duplicate or outlier filtering.
  for (const DoublePair& pair : pairs) {
    if (in_annotation_range(pair)) return planar_point(pair);
  }
  return std::nullopt;
}

std::string best_note_text(const std::vector<std::string>& strings) {
  std::string best;
  std::size_t best_letters = 0;
  for (const std::string& s : strings) {
    std::size_t letters = 0;
    std::size_t printable = 0;
    for (const char c : s) {
      const auto byte = static_cast<unsigned char>(c);
      if (std::isalpha(byte) != 0) ++letters;
      if (byte >= 0x20 && byte <= 0x7E) ++printable;
    }
    // A string needs at least 8 letters, and at least half its bytes must be printable; a 20-byte
    // string needs 10 printable bytes.
    if (letters < kMinNoteLetters || printable * 2 < s.size()) continue;
    // It also needs a space or an MTEXT "\P" paragraph code, so single tokens are passed over.
    if (s.find(' ') == std::string::npos && s.find("\\P") == std::string::npos) continue;
    // The string with the most letters wins; ties go to the longer string, then to the earlier
    // one. The result is empty when no string qualifies.
    if (letters > best_letters || (letters == best_letters && s.size() > best.size())) {
      best = s;
      best_letters = letters;
    }
  }
  return best;
}

std::vector<cad::Point3f> collect_plausible_points(const std::vector<DoublePair>& pairs,
                                                   std::uint64_t max) {
  std::vector<cad::Point3f> points;
  for (const DoublePair& pair : pairs) {
    if (!in_annotation_range(pair)) continue;
    const cad::Point3f p = planar_point(pair);
    const bool near_taken = std::any_of(points.begin(), points.end(), [&](const cad::Point3f& q) {
      const float dx = p.x - q.x;
      const float dy = p.y - q.y;
      // A point within squared distance 1 of one already kept is a duplicate, and the first one
      // seen stays.
      return dx * dx + dy * dy < 1.0f;
    });
    if (!near_taken) points.push_back(p);
  }
  if (points.size() >= kMinPointsForFilter) {
    std::vector<cad::Point3f> kept = without_outliers(points);
    // A filter result with fewer than 2 points is discarded, and the unfiltered set is kept.
    if (kept.size() >= 2) points = std::move(kept);
  }
  // The cap applies after filtering and keeps the earliest points.
  if (points.size() > max) points.resize(static_cast<std::size_t>(max));
  return points;
}

float median_neighbour_distance(const std::vector<cad::Point3f>& points) {
  if (points.size() < 2) return kDefaultSpacing;
  std::vector<float> distances;
  for (const float d : nearest_distances(points)) {
    if (std::isfinite(d) && d < kMaxNeighbourDistance) distances.push_back(d);
  }
  return distances.empty() ? kDefaultSpacing : median_of(std::move(distances));
}

std::vector<cad::Point3f> build_leader_path(const std::vector<DoublePair>& pairs) {
  const std::vector<cad::Point3f> points = collect_plausible_points(pairs, kLeaderPoints);
  if (points.size() < 2) return {};
  // The step limit is 80 times the median spacing, clamped to 500..100000: spacing 10 gives 800,
  // and spacing 2 gives 160, raised to 500.
  const float step_limit = clamped(80.0f * median_neighbour_distance(points), 500.0f, 100000.0f);
  std::vector<bool> taken(points.size(), false);
  const std::size_t start = most_isolated(points);
  std::vector<cad::Point3f> path{points[start]};
  taken[start] = true;
  // Each step consumes one point, and the path holds at most 8 points.
  for (std::size_t step = 1; step < points.size() && path.size() < kMaxPathPoints; ++step) {
    float distance = 0.0f;
    const std::size_t next = nearest_untaken(points, taken, path.back(), distance);
    if (next == points.size()) break;
    taken[next] = true;
    // A point under 1 unit from the path's end is consumed but not added, since it repeats the end
    // point.
    if (distance < 1.0f) continue;
    // A jump beyond the step limit ends the path at the current point.
    if (distance > step_limit) break;
    path.push_back(points[next]);
  }
  if (path.size() < 2) return {};
  lengthen_path(path);
  return path;
}

bool locate_datum_bubble(const std::vector<DoublePair>& pairs,
                         const std::vector<cad::Point3f>& path, cad::Point3f& centre,
                         cad::Point3f& target) {
  if (path.size() < 2) return false;
  const std::vector<cad::Point3f> points = collect_plausible_points(pairs, kClusterPoints);
  const float spacing = median_neighbour_distance(points);
  // Spacing 20 gives a cluster radius of 50 and a minimum target distance of 60; the default
  // spacing 50 gives 125 and 150.
  const float cluster_radius = clamped(2.5f * spacing, 15.0f, 200.0f);
  const float min_target_distance = clamped(3.0f * spacing, 30.0f, 300.0f);
  double best_score = -1.0;
  cad::Point3f best_centre = path[0];
  for (const cad::Point3f& p : points) {
    const Cluster cluster = cluster_around(points, p, cluster_radius);
    // Clusters with fewer than 3 members are ignored.
    if (cluster.size < 3) continue;
    cad::Point3f ignored;
    float nearest = 0.0f;
    // A cluster with no path point beyond the minimum target distance is skipped.
    if (!nearest_path_point(path, cluster.medoid, min_target_distance, ignored, nearest)) continue;
    // Size dominates the score: each member adds 1000, spread costs 8 per unit and path distance
    // 0.02 per unit. For example, 5 members, spread 40 and nearest 500 score 5000-320-10=4670.
    const double score = static_cast<double>(cluster.size) * 1000.0 - cluster.spread * 8.0 -
                         static_cast<double>(nearest) * 0.02;
    if (score > best_score) {
      best_score = score;
      best_centre = cluster.medoid;
    }
  }
  // Without a positive score, the bubble centres on the path's first point.
  centre = best_score > 0.0 ? best_centre : path[0];
  // The target defaults to the second path point and is replaced by the nearest path point beyond
  // the minimum distance from the centre when one exists.
  target = path[1];
  float ignored = 0.0f;
  nearest_path_point(path, centre, min_target_distance, target, ignored);
  return true;
}

float bubble_radius(const cad::Point3f& centre, const cad::Point3f& target) {
  const float d = planar_distance(centre, target);
  // Coincident or non-finite distances give radius 28.
  if (!std::isfinite(d) || d <= 0.0f) return 28.0f;
  // The radius is 8% of the distance, clamped to 12..60: distance 500 gives 40, and distance 100
  // gives 8, raised to 12.
  return clamped(0.08f * d, 12.0f, 60.0f);
}

}  // namespace dwg
