#pragma once

#include "cad/bounding_box.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/ocs_frame.h"
#include "cad/point3f.h"
#include "dwg/bits/bit_reader.h"

namespace dwg {

using cad::ocs_transform;
using cad::OcsFrame;

// Non-finite gives 0; beyond the float range gives the largest float of that sign.
float clamp_to_float(double value);

// True for the extrusion (0, 0, 1), within 1e-9 per component.
bool is_default_extrusion(double x, double y, double z);

// The arbitrary-axis frame of an extrusion; a zero or non-finite one gives the world frame.
OcsFrame ocs_from_extrusion(double x, double y, double z);

// ocs_transform when use_ocs, otherwise the clamped coordinates.
cad::Point3f map_ocs_point(bool use_ocs, const OcsFrame& frame, double x, double y, double z);

// Coordinates of this magnitude or more are rejected.
inline constexpr double kCoordinateLimit = 1e12;

// A full turn in float, as the angles of the drawing model are stored.
inline constexpr float kFloatTwoPi = 6.2831855f;

// Every coordinate finite.
bool is_finite(const Vec2d& v);
bool is_finite(const Vec3d& v);

// Finite and of magnitude below kCoordinateLimit.
bool is_plausible_coordinate(double value);

// Each coordinate through clamp_to_float.
cad::Point3f clamp_point(const Vec3d& p);

// Each coordinate narrowed to float32 as it is.
cad::Point3f plain_point(const Vec3d& p);
cad::Point3f plain_point(double x, double y, double z = 0.0);

// Object coordinates of an extrusion, mapped to world coordinates.
struct OcsPlacement {
  bool use_ocs = false;
  OcsFrame frame;

  explicit OcsPlacement(const Vec3d& extrusion);

  cad::Point3f place(const Vec3d& p) const { return map_ocs_point(use_ocs, frame, p.x, p.y, p.z); }
  // The world XY angle of the object-coordinate direction at `angle`.
  float world_angle(double angle) const;
};

// The parallelogram at `origin` spanned by `u` and `v` in the plane z = 0,
// corners in the order origin, +u, +v, +u+v; false when a coordinate is not
// plausible or a side is shorter than `min_side` or longer than 1e6.
bool frame_parallelogram(const Vec3d& origin, const Vec3d& u, const Vec3d& v, float min_side,
                         cad::SolidGeometry& frame);

// The prepared entity with the multileader payload.
cad::Entity make_multileader_entity(const cad::Entity& common, cad::MultiLeaderGeometry&& payload);

// Payload boxes.
cad::BoundingBox line_bounds(const cad::LineGeometry& line);
cad::BoundingBox circle_bounds(const cad::Point3f& center, float radius);
cad::BoundingBox arc_bounds(const cad::ArcGeometry& arc);
cad::BoundingBox solid_bounds(const cad::SolidGeometry& solid);
cad::BoundingBox spline_bounds(const cad::SplineGeometry& spline);
cad::BoundingBox insert_bounds(const cad::InsertGeometry& insert);
cad::BoundingBox text_bounds(const cad::TextGeometry& text);

}  // namespace dwg
