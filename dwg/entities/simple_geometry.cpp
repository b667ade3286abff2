// Decoders of LINE, CIRCLE, ARC, ELLIPSE, POINT, RAY, XLINE, SOLID, TRACE,
// 3DFACE and SHAPE: one entity per object, or none.
#include <cmath>

#include "dwg/bits/debug_log.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/reject_log.h"

namespace dwg {

namespace {

using cad::GeometryKind;

// Radii above this are refused by valid_radius. For example, 1e9 passes and 2e9 is rejected.
constexpr double kRadiusLimit = 1e9;
// valid_angle refuses any angle whose magnitude is above this, whichever its sign.
constexpr double kAngleLimit = 1e6;
// Up to five rejects of each family print a debug line. Rejects after that still advance the
// counter but print nothing.
constexpr std::int32_t kCircleArcRejectLogLimit = 5;

// Rejects logged per process, advanced whether or not debug output is on.
RejectLogCounter circle_rejects_logged{0};
// Circles and arcs keep separate counters, so a run of bad circles never uses up the log lines
// meant for arcs.
RejectLogCounter arc_rejects_logged{0};

// All three coordinates must pass. LINE, POINT and SHAPE check only x and y.
bool finite_below_limit(const Vec3d& p) {
  return is_plausible_coordinate(p.x) && is_plausible_coordinate(p.y) &&
         is_plausible_coordinate(p.z);
}

// Zero, negative, NaN and infinite radii all fail. A radius of 0.0 is rejected even though it is
// finite.
bool valid_radius(double radius) {
  return std::isfinite(radius) && radius > 0.0 && radius <= kRadiusLimit;
}

// The sign is free, so -7.0 passes, while NaN, infinity and 2e6 fail.
bool valid_angle(double angle) {
  return std::isfinite(angle) && std::fabs(angle) <= kAngleLimit;
}

}  // namespace

// Before R2000 the two ends are plain 3BD points. From R2000 the coordinates are interleaved
// (start x, end x, start y, end y), and each end coordinate is a DD against the matching start
// value. The z pair is absent when the leading flag says so, which leaves both z values as Vec3d
// constructs them.
DecodeOutcome EntityDecoder::decode_line(const cad::Entity& tmpl, cad::EntitySink& sink,
                                         const VersionFeatures& version) {
  Vec3d start;
  Vec3d end;
  if (!version.from_r2000) {
    start = reader_.read_3bd();
    end = reader_.read_3bd();
  } else {
    const bool z_zero = reader_.read_b();
    start.x = reader_.read_rd();
    // The DD read uses start.x as its default value, so an end that shares the start's x costs
    // almost no bits.
    end.x = reader_.read_dd(start.x);
    start.y = reader_.read_rd();
    end.y = reader_.read_dd(start.y);
    if (!z_zero) {
      start.z = reader_.read_rd();
      end.z = reader_.read_dd(start.z);
    }
  }
  // These two fields are read only to move the reader past them; their values are not used.
  reader_.read_bt();
  reader_.read_be();
  // A single error check after the last read covers a truncation anywhere in the record, and it
  // runs before any value is trusted.
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // Only x and y are tested here; z goes straight to clamp_point.
  if (!is_plausible_coordinate(start.x) || !is_plausible_coordinate(start.y) ||
      !is_plausible_coordinate(end.x) || !is_plausible_coordinate(end.y)) {
    return DecodeOutcome::implausible_value;
  }
  // End points are world coordinates whatever the extrusion.
  cad::Entity entity = tmpl;
  // set_geometry returns the stored geometry, so the bounds are computed from the clamped points
  // as they were stored.
  const cad::LineGeometry& line =
      entity.set_geometry<GeometryKind::line>({clamp_point(start), clamp_point(end)});
  entity.bounds = line_bounds(line);
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_circle(const cad::Entity& tmpl, cad::EntitySink& sink,
                                           const VersionFeatures&) {
  // The center is an OCS point placed into world space through the extrusion. Bad values are
  // logged through the shared per-process slot counter and then rejected.
  const Vec3d center = reader_.read_3bd();
  const double radius = reader_.read_bd();
  reader_.read_bt();
  const Vec3d extrusion = reader_.read_be();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (!finite_below_limit(center) || !valid_radius(radius)) {
    // A slot is taken only on the reject path, so valid circles never use up the log budget.
    if (take_reject_log_slot(circle_rejects_logged, kCircleArcRejectLogLimit)) {
      debug_log("[DWG CIRCLE_REJECT] handle=%lld cx=%f cy=%f cz=%f r=%f\n",
                static_cast<long long>(tmpl.handle), center.x, center.y, center.z, radius);
    }
    return DecodeOutcome::implausible_value;
  }
  cad::EllipseGeometry circle;
  // OcsPlacement maps the stored OCS center into world coordinates using the extrusion.
  circle.center = OcsPlacement(extrusion).place(center);
  circle.major_radius = clamp_to_float(radius);
  circle.normal = clamp_point(extrusion);
  // A circle is stored as an ellipse geometry with a full 0 to 2π sweep. Only the major radius is
  // set here.
  circle.end_angle = kFloatTwoPi;
  cad::Entity entity = tmpl;
  // The bounds are taken from the local circle before set_geometry stores it, so they use the
  // placed world center.
  entity.bounds = circle_bounds(circle.center, circle.major_radius);
  entity.set_geometry<GeometryKind::circle>(circle);
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_arc(const cad::Entity& tmpl, cad::EntitySink& sink,
                                        const VersionFeatures&) {
  const Vec3d center = reader_.read_3bd();
  const double radius = reader_.read_bd();
  reader_.read_bt();
  const Vec3d extrusion = reader_.read_be();
  const double start_angle = reader_.read_bd();
  const double end_angle = reader_.read_bd();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (!finite_below_limit(center) || !valid_radius(radius) || !valid_angle(start_angle) ||
      !valid_angle(end_angle)) {
    // Bad arc values are logged only while the arc counter is still under five.
    if (take_reject_log_slot(arc_rejects_logged, kCircleArcRejectLogLimit)) {
      debug_log("[DWG ARC_REJECT] handle=%lld cx=%f cy=%f cz=%f r=%f sa=%f ea=%f\n",
                static_cast<long long>(tmpl.handle), center.x, center.y, center.z, radius,
                start_angle, end_angle);
    }
    return DecodeOutcome::implausible_value;
  }
  const OcsPlacement placement(extrusion);
  cad::ArcGeometry arc;
  arc.center = placement.place(center);
  arc.radius = clamp_to_float(radius);
  // Without an OCS the stored angles are used as they are, only clamped to float.
  if (!placement.use_ocs) {
    arc.start_angle = clamp_to_float(start_angle);
    arc.end_angle = clamp_to_float(end_angle);
  } else if (placement.frame.az.z < 0.0f) {
    // Seen from above, a mirrored arc runs the other way round.
    arc.start_angle = placement.world_angle(end_angle);
    arc.end_angle = placement.world_angle(start_angle);
  } else {
    // world_angle turns each OCS angle into the matching angle in the world plane.
    arc.start_angle = placement.world_angle(start_angle);
    arc.end_angle = placement.world_angle(end_angle);
  }
  cad::Entity entity = tmpl;
  // arc_bounds receives the finished arc, so its box follows the world angles chosen above.
  entity.bounds = arc_bounds(arc);
  entity.set_geometry<GeometryKind::arc>(arc);
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

// The extrusion here is a full 3BD, not the BE form that CIRCLE and ARC use. The major axis vector
// gives both the major radius (its length) and the rotation (atan2 of its y and x). For example,
// an axis of (3,4,0) with ratio 0.5 gives major 5, minor 2.5 and rotation about 0.927 rad.
DecodeOutcome EntityDecoder::decode_ellipse(const cad::Entity& tmpl, cad::EntitySink& sink,
                                            const VersionFeatures&) {
  const Vec3d center = reader_.read_3bd();
  const Vec3d major_axis = reader_.read_3bd();
  const Vec3d extrusion = reader_.read_3bd();
  const double ratio = reader_.read_bd();
  const double start_angle = reader_.read_bd();
  const double end_angle = reader_.read_bd();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // Only the center has a coordinate limit; the axis is judged by its length below.
  if (!finite_below_limit(center)) return DecodeOutcome::implausible_value;
  // Centre and major axis are world coordinates whatever the extrusion.
  const cad::Point3f axis = clamp_point(major_axis);
  // The length is computed in float, from the axis after clamp_point.
  const float major_radius = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // The ratio must be finite and above zero. The angles only need to be finite, with no range
  // limit as ARC has.
  if (!std::isfinite(major_radius) || major_radius <= 0.0f || !std::isfinite(ratio) ||
      ratio <= 0.0 || !std::isfinite(start_angle) || !std::isfinite(end_angle)) {
    return DecodeOutcome::implausible_value;
  }
  cad::EllipseGeometry ellipse;
  ellipse.center = clamp_point(center);
  ellipse.major_radius = major_radius;
  // The normal goes through plain_point rather than clamp_point.
  ellipse.normal = plain_point(extrusion);
  ellipse.minor_radius = static_cast<float>(static_cast<double>(major_radius) * ratio);
  ellipse.rotation = std::atan2(axis.y, axis.x);
  ellipse.start_angle = static_cast<float>(start_angle);
  ellipse.end_angle = static_cast<float>(end_angle);
  cad::Entity entity = tmpl;
  // A circle of the major radius around the center encloses the ellipse for any rotation or
  // partial sweep.
  entity.bounds = circle_bounds(ellipse.center, major_radius);
  entity.set_geometry<GeometryKind::ellipse>(ellipse);
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

DecodeOutcome EntityDecoder::decode_point(const cad::Entity& tmpl, cad::EntitySink& sink,
                                          const VersionFeatures&) {
  const Vec3d position = reader_.read_3bd();
  reader_.read_bt();
  reader_.read_be();
  reader_.read_bd();  // x-axis angle
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // z is not checked; only x and y must be plausible.
  if (!is_plausible_coordinate(position.x) || !is_plausible_coordinate(position.y)) {
    return DecodeOutcome::implausible_value;
  }
  // The position is a world point whatever the extrusion.
  cad::Entity entity = tmpl;
  const cad::PointGeometry& point =
      entity.set_geometry<GeometryKind::point>({clamp_point(position)});
  // The bounds collapse to a single point at the stored position.
  entity.bounds = {point.position, point.position};
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

namespace {

// RAY and XLINE: a base point and a direction, stored as base and base + direction.
template <GeometryKind Kind>
DecodeOutcome add_infinite_line(BitReader& reader, const cad::Entity& tmpl, cad::EntitySink& sink) {
  // Neither point is checked or clamped. The second point is base plus direction: base (1,2,0)
  // with direction (1,0,0) gives (2,2,0).
  const Vec3d base = reader.read_3bd();
  const Vec3d direction = reader.read_3bd();
  if (reader.has_error()) return DecodeOutcome::read_past_end;
  const Vec3d through{base.x + direction.x, base.y + direction.y, base.z + direction.z};
  cad::Entity entity = tmpl;
  const cad::LineGeometry& line =
      entity.set_geometry<Kind>({plain_point(base), plain_point(through)});
  // The bounds hold only the base point, because the line has no finite extent to enclose.
  entity.bounds = {line.start, line.start};
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace

DecodeOutcome EntityDecoder::decode_ray(const cad::Entity& tmpl, cad::EntitySink& sink,
                                        const VersionFeatures&) {
  return add_infinite_line<GeometryKind::ray>(reader_, tmpl, sink);
}

DecodeOutcome EntityDecoder::decode_xline(const cad::Entity& tmpl, cad::EntitySink& sink,
                                          const VersionFeatures&) {
  return add_infinite_line<GeometryKind::xline>(reader_, tmpl, sink);
}

// The corners are stored as RD x and y pairs. All four share the one elevation read before them as
// their z.
DecodeOutcome EntityDecoder::decode_solid(const cad::Entity& tmpl, cad::EntitySink& sink,
                                          const VersionFeatures&) {
  reader_.read_bt();
  const double elevation = reader_.read_bd();
  Vec3d corners[4];
  for (Vec3d& corner : corners) {
    corner.x = reader_.read_rd();
    corner.y = reader_.read_rd();
    corner.z = elevation;
  }
  const Vec3d extrusion = reader_.read_be();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  const OcsPlacement placement(extrusion);
  cad::SolidGeometry solid;
  solid.corner_count = 4;
  // The stored order 1, 2, 3, 4 zigzags; the outline runs 1, 2, 4, 3.
  const int outline[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    const Vec3d& corner = corners[outline[i]];
    // With an OCS each corner, elevation included, is mapped through the frame. Otherwise the
    // corner is copied as it is.
    solid.corners[static_cast<std::size_t>(i)] =
        placement.use_ocs ? ocs_transform(corner.x, corner.y, corner.z, placement.frame)
                          : plain_point(corner);
  }
  cad::Entity entity = tmpl;
  entity.bounds = solid_bounds(solid);
  entity.set_geometry<GeometryKind::solid>(solid);
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

namespace {

// Only the four invisible-edge bits of the stored flags mean anything.
constexpr std::uint16_t kFaceEdgeBits = 0x0F;

// R2000 and later: a flag that no edge flags follow, a flag that the first
// corner has no z, the first corner as RD and each later one as DD against
// the corner before it.
std::uint16_t read_coded_face(BitReader& reader, cad::FaceGeometry& face) {
  // When this flag is set the function returns 0 and reads no edge flags.
  const bool has_no_flags = reader.read_b();
  const bool z_is_zero = reader.read_b();
  Vec3d corner;
  corner.x = reader.read_rd();
  corner.y = reader.read_rd();
  // A zero z is not read and stays as Vec3d constructs it. Later corners still read a z DD against
  // it.
  if (!z_is_zero) corner.z = reader.read_rd();
  face.corners[0] = plain_point(corner);
  // Each later coordinate is a DD against the same coordinate of the previous corner: corner 0
  // with x 10 makes 10 the default for corner 1's x.
  for (std::size_t i = 1; i < face.corners.size(); ++i) {
    corner.x = reader.read_dd(corner.x);
    corner.y = reader.read_dd(corner.y);
    corner.z = reader.read_dd(corner.z);
    face.corners[i] = plain_point(corner);
  }
  return has_no_flags ? 0 : reader.read_bs();
}

}  // namespace

// From R2000 the corners use the compact coded form. Before that they are plain 3BD points
// followed by the flags, which are always present.
DecodeOutcome EntityDecoder::decode_face3d(const cad::Entity& tmpl, cad::EntitySink& sink,
                                           const VersionFeatures& version) {
  cad::FaceGeometry face;
  std::uint16_t flags = 0;
  if (version.from_r2000) {
    flags = read_coded_face(reader_, face);
  } else {
    for (cad::Point3f& corner : face.corners) corner = plain_point(reader_.read_3bd());
    flags = reader_.read_bs();
  }
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // Bits above the low four are dropped, so stored flags of 0x1F become 0x0F.
  face.edge_flags = static_cast<std::uint8_t>(flags & kFaceEdgeBits);
  cad::Entity entity = tmpl;
  // The bounds start from a default box and are grown by every corner.
  entity.bounds = cad::BoundingBox{};
  for (const cad::Point3f& corner : face.corners) entity.bounds.expand(corner);
  entity.set_geometry<GeometryKind::face3d>(face);
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

// Thickness and extrusion are read and then discarded. Every scalar is only clamped to float, with
// no range check.
DecodeOutcome EntityDecoder::decode_shape(const cad::Entity& tmpl, cad::EntitySink& sink,
                                          const VersionFeatures&) {
  const Vec3d insertion = reader_.read_3bd();
  const double size = reader_.read_bd();
  const double rotation = reader_.read_bd();
  const double width_factor = reader_.read_bd();
  const double oblique = reader_.read_bd();
  reader_.read_bd();  // thickness
  const std::uint16_t shape_number = reader_.read_bs();
  reader_.read_3bd();  // extrusion
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // Only the insertion's x and y can reject the shape; size, rotation, width and oblique are never
  // refused.
  if (!is_plausible_coordinate(insertion.x) || !is_plausible_coordinate(insertion.y)) {
    return DecodeOutcome::implausible_value;
  }
  // The insertion point is a world point whatever the extrusion.
  cad::ShapeGeometry shape;
  shape.insertion = clamp_point(insertion);
  shape.size = clamp_to_float(size);
  shape.rotation = clamp_to_float(rotation);
  shape.width_factor = clamp_to_float(width_factor);
  shape.oblique = clamp_to_float(oblique);
  shape.shape_number = shape_number;
  cad::Entity entity = tmpl;
  entity.bounds = {shape.insertion, shape.insertion};
  entity.set_geometry<GeometryKind::shape>(shape);
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
