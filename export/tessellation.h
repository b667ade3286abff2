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

// The points of one feature, made a chunk at a time, so that no feature is
// ever held whole.
class PointSource {
 public:
  static constexpr std::size_t kChunkPoints = 4096;

  virtual ~PointSource() = default;
  // Starts again from the first point.
  virtual void restart() = 0;
  // Replaces `chunk` with the next points, kChunkPoints of them unless fewer
  // are left; false when none are.
  virtual bool next(std::vector<cad::Point3f>& chunk) = 0;
};

// The points of a span.
class SpanPoints : public PointSource {
 public:
  explicit SpanPoints(std::span<const cad::Point3f> points) : points_(points) {}
  void restart() override { at_ = 0; }
  bool next(std::vector<cad::Point3f>& chunk) override;

 private:
  std::span<const cad::Point3f> points_;
  std::size_t at_ = 0;
};

// Polyline vertices with every bulged segment replaced by its arc, in steps of
// at most 5 degrees; the arc points are made as they are reached. A closed
// polyline gets no repeated first vertex.
class PolylinePoints : public PointSource {
 public:
  PolylinePoints(std::span<const cad::Point3f> vertices, std::span<const float> bulges,
                 bool closed);
  void restart() override;
  bool next(std::vector<cad::Point3f>& chunk) override;

 private:
  // Moves to `segment` and the arc that starts it.
  void enter(std::size_t segment);

  std::span<const cad::Point3f> vertices_;
  std::span<const float> bulges_;
  bool closed_;
  std::size_t segments_;
  std::size_t segment_ = 0;
  int step_ = 0;   // the point of the segment made next; 0 is its vertex
  int steps_ = 1;  // the points of the segment: its vertex and the arc's inner points
  double cx_ = 0, cy_ = 0, r_ = 0, a0_ = 0, sweep_ = 0;
  bool end_done_ = false;  // the last vertex of an open polyline
};

// All the points of a PolylinePoints.
std::vector<cad::Point3f> expand_bulges(std::span<const cad::Point3f> vertices,
                                        const std::vector<float>& bulges, bool closed);
// The number of points PolylinePoints makes, without making them.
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
