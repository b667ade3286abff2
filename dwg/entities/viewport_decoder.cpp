// VIEWPORT decoder: the paper-space frame and, from R2000 on, the model view
// it shows; one viewport entity and one Viewport record.
#include <cmath>

#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

namespace {

// Exclusive upper bound for frame width and height, checked by positive_below; values that pass
// also fit a float, so make_record casts them without clamping.
constexpr double kMaxFrameSize = 10000000.0;
constexpr double kMaxViewHeight = 1000000000.0;

// Raw values as read, before any check; for R14 read_view is not called and the view fields stay
// zero.
struct ViewportReads {
  Vec3d center;
  double width = 0.0;
  double height = 0.0;
  Vec3d view_target;
  Vec3d view_direction;
  double twist_angle = 0.0;
  double view_height = 0.0;
  Vec2d view_center;
};

// NaN, infinities, zero, negatives and anything at or above the limit all fail.
bool positive_below(double value, double limit) {
  return std::isfinite(value) && value > 0.0 && value < limit;
}

// R14 keeps only the frame; the view follows it from R2000 on.
void read_view(BitReader& reader, ViewportReads& reads) {
  reads.view_target = reader.read_3bd();
  reads.view_direction = reader.read_3bd();
  reads.twist_angle = reader.read_bd();
  reads.view_height = reader.read_bd();
  for (int i = 0; i < 4; ++i) reader.read_bd();  // lens, front and back clip, snap angle
  reads.view_center.x = reader.read_rd();
  reads.view_center.y = reader.read_rd();
}

cad::Viewport make_record(const ViewportReads& reads, bool frame_valid, bool view_valid) {
  cad::Viewport record;
  record.name = "VIEWPORT";
  // All three centres start at the frame centre, so a record with an invalid frame or view is
  // still placed at the read centre.
  record.center = record.frame_center = record.view_center = plain_point(reads.center);
  record.is_entity = true;
  record.view_ratio = 1.0f;
  if (frame_valid) {
    record.width = record.frame_width = static_cast<float>(reads.width);
    record.height = record.frame_height = static_cast<float>(reads.height);
    const double half_w = reads.width / 2.0;
    const double half_h = reads.height / 2.0;
    // The bounds span the frame's corners at the centre's z: centre (10, 20) with width 4 and
    // height 2 gives (8, 19) to (12, 21).
    record.bounds.expand(
        plain_point({reads.center.x - half_w, reads.center.y - half_h, reads.center.z}));
    record.bounds.expand(
        plain_point({reads.center.x + half_w, reads.center.y + half_h, reads.center.z}));
  }
  if (view_valid) {
    record.view_center = plain_point({reads.view_center.x, reads.view_center.y, 0.0});
    record.view_target = plain_point(reads.view_target);
    record.view_height = static_cast<float>(reads.view_height);
    // The frame height over the view height; view_valid implies frame_valid, so both are positive:
    // height 2 over view height 8 gives 0.25. Without a valid view the ratio stays 1.
    record.view_ratio = static_cast<float>(reads.height / reads.view_height);
    record.twist_angle = static_cast<float>(reads.twist_angle);
  }
  return record;
}

cad::ViewportGeometry make_geometry(const ViewportReads& reads) {
  cad::ViewportGeometry geometry;
  // Unlike the record, the geometry takes the raw reads even when they failed the checks, so each
  // value is clamped into float range.
  geometry.center = clamp_point(reads.center);
  geometry.width = clamp_to_float(reads.width);
  geometry.height = clamp_to_float(reads.height);
  geometry.status = 1;
  geometry.view_target = clamp_point(reads.view_target);
  geometry.view_height = clamp_to_float(reads.view_height);
  // Without a positive view height there is no scale: both stay 0 rather
  // than infinite or NaN.
  if (std::isfinite(reads.view_height) && reads.view_height > 0.0) {
    geometry.scale = clamp_to_float(reads.height / reads.view_height);
    if (reads.height > 0.0) {
      // The view width keeps the frame's aspect ratio: a view height of 8 with a 4 by 2 frame
      // gives 16.
      geometry.view_width = clamp_to_float(reads.view_height * reads.width / reads.height);
    }
  }
  geometry.twist_angle = clamp_to_float(reads.twist_angle);
  geometry.present = true;
  return geometry;
}

}  // namespace

DecodeOutcome EntityDecoder::decode_viewport(const cad::Entity& tmpl, cad::EntitySink& sink,
                                             const VersionFeatures& version) {
  ViewportReads reads;
  reads.center = reader_.read_3bd();
  // Only a truncated centre drops the viewport; in that case neither an entity nor a record is
  // added.
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  // A later read past the end leaves the frame or the view invalid, not the viewport.
  reads.width = reader_.read_bd();
  reads.height = reader_.read_bd();
  if (version.from_r2000) read_view(reader_, reads);
  const bool frame_valid = !reader_.has_error() && positive_below(reads.width, kMaxFrameSize) &&
                           positive_below(reads.height, kMaxFrameSize);
  const bool view_valid = frame_valid && version.from_r2000 &&
                          positive_below(reads.view_height, kMaxViewHeight) &&
                          is_finite(reads.view_target) && is_finite(reads.view_direction) &&
                          std::isfinite(reads.view_center.x) && std::isfinite(reads.view_center.y);

  cad::Viewport record = make_record(reads, frame_valid, view_valid);
  cad::Entity entity = tmpl;
  entity.space = cad::kPaperSpace;
  if (frame_valid) {
    entity.bounds = record.bounds;
  } else {
    const cad::Point3f center = plain_point(reads.center);
    // With no valid frame, the bounds collapse to the centre point.
    entity.bounds = {center, center};
  }
  // The record goes to the sink first, so the entity can carry its index.
  entity.viewport_index = sink.add_viewport(std::move(record));
  entity.set_geometry<cad::GeometryKind::viewport>(make_geometry(reads));
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
