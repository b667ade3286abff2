/*
 * Implements Entity's typed payload accessors on top of payload<K>. Kinds that share a record type
 * go through held_for_kind, which tests each listed kind against the entity's kind; accessors for
 * a single kind call payload<K> directly. Every accessor has a const twin returning a const
 * pointer.
 */
#include "cad/entity.h"

#include <type_traits>
#include <variant>

namespace cad {

namespace {

// The payload when the entity's kind is one of Ks and the geometry holds the
// alternative of that same number.
template <typename T, GeometryKind... Ks, typename E>
auto held_for_kind(E& entity) {
  // The pointer's constness follows E, so one template serves both the const and the non-const
  // accessors.
  std::conditional_t<std::is_const_v<E>, const T*, T*> result = nullptr;
  // A fold over || stops at the first kind equal to entity.kind; the comma yields true, so the
  // fold stops there even if the payload is null. Example: a ray tests line (false), then ray
  // (true, payload<ray>), and never tests xline. payload still checks the variant's index, so a
  // kind that disagrees with the geometry gives null; with no matching kind result stays null.
  static_cast<void>(((entity.kind == Ks && (result = entity.template payload<Ks>(), true)) || ...));
  return result;
}

}  // namespace

LineGeometry* Entity::line() {
  return held_for_kind<LineGeometry, GeometryKind::line, GeometryKind::ray, GeometryKind::xline>(
      *this);
}
const LineGeometry* Entity::line() const {
  return held_for_kind<LineGeometry, GeometryKind::line, GeometryKind::ray, GeometryKind::xline>(
      *this);
}
EllipseGeometry* Entity::circle() {
  return held_for_kind<EllipseGeometry, GeometryKind::circle, GeometryKind::ellipse>(*this);
}
const EllipseGeometry* Entity::circle() const {
  return held_for_kind<EllipseGeometry, GeometryKind::circle, GeometryKind::ellipse>(*this);
}
PolylineGeometry* Entity::polyline() {
  return held_for_kind<PolylineGeometry, GeometryKind::polyline, GeometryKind::lw_polyline>(*this);
}
const PolylineGeometry* Entity::polyline() const {
  return held_for_kind<PolylineGeometry, GeometryKind::polyline, GeometryKind::lw_polyline>(*this);
}
TextGeometry* Entity::text() {
  return held_for_kind<TextGeometry, GeometryKind::text, GeometryKind::mtext>(*this);
}
const TextGeometry* Entity::text() const {
  return held_for_kind<TextGeometry, GeometryKind::text, GeometryKind::mtext>(*this);
}

// Arc, insert, point and hatch each belong to one kind, so they ask payload directly.
ArcGeometry* Entity::arc() {
  return payload<GeometryKind::arc>();
}
const ArcGeometry* Entity::arc() const {
  return payload<GeometryKind::arc>();
}
InsertGeometry* Entity::insert() {
  return payload<GeometryKind::insert>();
}
const InsertGeometry* Entity::insert() const {
  return payload<GeometryKind::insert>();
}
PointGeometry* Entity::point() {
  return payload<GeometryKind::point>();
}
const PointGeometry* Entity::point() const {
  return payload<GeometryKind::point>();
}
HatchGeometry* Entity::hatch() {
  return payload<GeometryKind::hatch>();
}
const HatchGeometry* Entity::hatch() const {
  return payload<GeometryKind::hatch>();
}

}  // namespace cad
