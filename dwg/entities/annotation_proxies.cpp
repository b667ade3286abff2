/*
 * Turns annotation objects into proxy entities built from raw probes of their body bytes. A note
 * probes strings and coordinate pairs, then adds a multiline text at an anchor and one line per
 * leader segment. A datum target places a bubble circle with its leader line and a numbered label.
 * A wipeout reads its image frame fields from the bit stream and adds a filled parallelogram.
 * Every entity starts from `proxy_entity`, which copies the template and puts it in model space,
 * and the note and datum paths count their output in the shared `CustomAnnotationState`.
 */
#include "dwg/entities/annotation_proxies.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dwg/container/raw_probes.h"
#include "dwg/entities/annotation_points.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

namespace {

using cad::GeometryKind;

// Probe caps handed to the probe helpers; kDatumLeaderLength matches the 400 to which
// `build_leader_path` lengthens short leaders.
constexpr std::uint64_t kNoteStrings = 12;
constexpr std::uint64_t kNoteStringLength = 4;
constexpr std::uint64_t kNotePairs = 80;
constexpr std::uint64_t kDatumPairs = 96;
constexpr float kNoteTextHeight = 39.375f;
constexpr float kDatumLeaderLength = 400.0f;
constexpr std::int32_t kLeaderColor = 3;
constexpr std::int32_t kDatumColor = 2;
constexpr std::int32_t kWipeoutColor = 7;
constexpr float kMinWipeoutSide = 0.001f;

std::vector<DoublePair> probe_pairs(const ObjectView& object, std::uint64_t cap) {
  return probe_double_pairs(object.body(), object.body_size(), cap);
}

// The template's common data in model space, with `color_index` unless it
// is negative.
cad::Entity proxy_entity(const cad::Entity& tmpl, std::int32_t color_index = -1) {
  // A copy of the template, so the caller's template is never changed; the default of -1 keeps the
  // template's colour.
  cad::Entity entity = tmpl;
  entity.space = cad::kModelSpace;
  if (color_index >= 0) entity.color_index = color_index;
  return entity;
}

void add_line(const cad::Entity& tmpl, const cad::Point3f& start, const cad::Point3f& end,
              cad::EntitySink& sink) {
  cad::Entity entity = proxy_entity(tmpl, kLeaderColor);
  // The line geometry is set first and its return value feeds the bounds, so the bounds always
  // describe the geometry stored.
  entity.bounds = line_bounds(entity.set_geometry<GeometryKind::line>({start, end}));
  sink.add_entity(std::move(entity));
}

template <GeometryKind Kind>
void add_text(cad::Entity entity, cad::TextGeometry text, cad::EntitySink& sink) {
  // Set before `text_bounds` so the bounds are computed with a width factor of 1; Kind picks text
  // or multiline text for the same data.
  text.width_factor = 1.0f;
  entity.bounds = text_bounds(text);
  entity.set_geometry<Kind>(std::move(text));
  sink.add_entity(std::move(entity));
}

// The point of the bubble's circle that faces the target.
cad::Point3f leader_start(const cad::Point3f& centre, const cad::Point3f& target, float radius) {
  cad::Point3f start = centre;
  const float d = planar_distance(centre, target);
  // Distances of 1 or less, or not finite, leave the start at the centre instead of dividing by a
  // tiny or invalid d. Example: centre (0,0), target (100,0), radius 12 gives d=100 and start
  // (12,0).
  if (std::isfinite(d) && d > 1.0f) {
    start.x = centre.x + (target.x - centre.x) / d * radius;
    start.y = centre.y + (target.y - centre.y) / d * radius;
  }
  return start;
}

// The target, moved on along the leader when that is shorter than 400.
cad::Point3f leader_end(const cad::Point3f& start, const cad::Point3f& target) {
  const float d = planar_distance(start, target);
  // Continuing that example, start (12,0) and target (100,0) give d=88, so extra=312 and the end
  // is (412,0), exactly 400 from the start; z is always 0.
  if (!std::isfinite(d) || d <= 1.0f || d >= kDatumLeaderLength) return target;
  const float extra = kDatumLeaderLength - d;
  return {target.x + (target.x - start.x) / d * extra, target.y + (target.y - start.y) / d * extra,
          0.0f};
}

void add_datum_label(const cad::Entity& tmpl, const cad::Point3f& centre, float radius,
                     std::uint64_t ordinal, cad::EntitySink& sink) {
  cad::TextGeometry label;
  label.insertion = centre;
  label.text = std::to_string(ordinal);
  // Two or more digits use the smaller factor. Example: ordinal 7 with radius 28 gives
  // 0.72*28=20.16, and ordinal 12 with radius 60 gives 34.8, clamped to 22; radius 12 gives 8.64.
  const float factor = label.text.size() > 1 ? 0.58f : 0.72f;
  label.height = std::min(std::max(factor * radius, 8.0f), 22.0f);
  label.horizontal_alignment = 1;
  add_text<GeometryKind::text>(proxy_entity(tmpl, kDatumColor), std::move(label), sink);
}

}  // namespace

void add_note_proxy(const AnnotationObject& annotation, CustomAnnotationState& state,
                    cad::EntitySink& sink) {
  const ObjectView& object = annotation.object;
  const std::string text = best_note_text(
      probe_strings(object.body(), object.body_size(), kNoteStrings, kNoteStringLength));
  const std::vector<DoublePair> pairs = probe_pairs(object, kNotePairs);
  const std::vector<cad::Point3f> path = build_leader_path(pairs);
  // The text and the leaders are independent: a note can get text without leaders, leaders without
  // text, or both, and each outcome has its own counter.
  if (!text.empty()) {
    // The text is dropped when no pair qualifies as an anchor, even though a string was found.
    if (const std::optional<cad::Point3f> anchor = note_anchor(pairs)) {
      cad::TextGeometry note;
      note.insertion = *anchor;
      note.height = kNoteTextHeight;
      note.text = text;
      add_text<GeometryKind::mtext>(proxy_entity(annotation.tmpl), std::move(note), sink);
      ++state.custom_text_fallbacks;
    }
  }
  if (path.size() < 2) return;
  for (std::size_t i = 1; i < path.size(); ++i)
    add_line(annotation.tmpl, path[i - 1], path[i], sink);
  ++state.custom_note_leader_proxies;
}

void add_datum_proxy(const AnnotationObject& annotation, CustomAnnotationState& state,
                     cad::EntitySink& sink) {
  const std::vector<DoublePair> pairs = probe_pairs(annotation.object, kDatumPairs);
  const std::vector<cad::Point3f> path = build_leader_path(pairs);
  if (path.size() < 2) return;
  // These are the defaults, because `locate_datum_bubble` leaves centre and target unchanged when
  // it returns false.
  cad::Point3f centre = path[0];
  cad::Point3f target = path[1];
  locate_datum_bubble(pairs, path, centre, target);
  const float radius = bubble_radius(centre, target);
  const cad::Point3f start = leader_start(centre, target, radius);
  add_line(annotation.tmpl, start, leader_end(start, target), sink);

  cad::Entity bubble = proxy_entity(annotation.tmpl, kDatumColor);
  cad::EllipseGeometry circle;
  circle.center = centre;
  circle.major_radius = radius;
  bubble.bounds = circle_bounds(centre, radius);
  bubble.set_geometry<GeometryKind::circle>(circle);
  sink.add_entity(std::move(bubble));

  // The label uses the counter before it is increased, so the first datum target in a parse is
  // numbered 1.
  add_datum_label(annotation.tmpl, centre, radius, state.custom_datum_target_proxies + 1, sink);
  ++state.custom_datum_target_proxies;
  ++state.custom_datum_target_labels;
}

void add_wipeout_proxy(const AnnotationObject& annotation, cad::EntitySink& sink) {
  // Class version, insertion point, the u and v vectors of one pixel and the
  // size in pixels, as an image stores them.
  BitReader reader = annotation.object.entity_reader(annotation.reader_bit);
  // The class version is read only to move past it.
  reader.read_bl();
  const Vec3d origin = reader.read_3bd();
  const Vec3d u = reader.read_3bd();
  const Vec3d v = reader.read_3bd();
  const double width = reader.read_rd();
  const double height = reader.read_rd();
  // A read past the data in any of the fields above adds nothing.
  if (reader.has_error()) return;
  cad::SolidGeometry frame;
  // The pixel vectors scaled by the pixel counts give the frame's two sides, with z dropped; when
  // `frame_parallelogram` rejects them (minimum side 0.001) no entity is added.
  if (!frame_parallelogram(origin, {u.x * width, u.y * width, 0.0},
                           {v.x * height, v.y * height, 0.0}, kMinWipeoutSide, frame)) {
    return;
  }
  cad::Entity entity = proxy_entity(annotation.tmpl, kWipeoutColor);
  entity.bounds = solid_bounds(frame);
  entity.set_geometry<GeometryKind::solid>(frame);
  sink.add_entity(std::move(entity));
}

}  // namespace dwg
