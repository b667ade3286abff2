#include "cad/entity.h"

#include <type_traits>
#include <variant>

namespace cad {

namespace {

template <GeometryKind K>
constexpr std::size_t index_of = static_cast<std::size_t>(K);

// The record of alternative K, or null when the geometry holds another.
template <GeometryKind K, typename E>
auto held_record(E& entity) {
  return StoredRecord<StoredPayload<K>>::get(std::get_if<index_of<K>>(&entity.geometry));
}

// The payload when the entity's kind is one of Ks and the geometry holds the
// alternative of that same number.
template <typename T, GeometryKind... Ks, typename E>
auto held_for_kind(E& entity) {
  std::conditional_t<std::is_const_v<E>, const T*, T*> result = nullptr;
  static_cast<void>(((entity.kind == Ks && (result = held_record<Ks>(entity), true)) || ...));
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

ArcGeometry* Entity::arc() {
  return held_record<GeometryKind::arc>(*this);
}
const ArcGeometry* Entity::arc() const {
  return held_record<GeometryKind::arc>(*this);
}
InsertGeometry* Entity::insert() {
  return held_record<GeometryKind::insert>(*this);
}
const InsertGeometry* Entity::insert() const {
  return held_record<GeometryKind::insert>(*this);
}
PointGeometry* Entity::point() {
  return held_record<GeometryKind::point>(*this);
}
const PointGeometry* Entity::point() const {
  return held_record<GeometryKind::point>(*this);
}
HatchGeometry* Entity::hatch() {
  return held_record<GeometryKind::hatch>(*this);
}
const HatchGeometry* Entity::hatch() const {
  return held_record<GeometryKind::hatch>(*this);
}

}  // namespace cad
