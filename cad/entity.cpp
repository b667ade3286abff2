#include "cad/entity.h"

#include <type_traits>
#include <variant>

namespace cad {

namespace {

template <GeometryKind K>
constexpr std::size_t index_of = static_cast<std::size_t>(K);

// The payload when the entity's kind is one of Ks and the geometry holds the
// alternative of that same number.
template <typename T, GeometryKind... Ks, typename E>
auto held_for_kind(E& entity) {
  std::conditional_t<std::is_const_v<E>, const T*, T*> result = nullptr;
  ((entity.kind == Ks && (result = std::get_if<index_of<Ks>>(&entity.geometry), true)) || ...);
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
  return std::get_if<index_of<GeometryKind::arc>>(&geometry);
}
const ArcGeometry* Entity::arc() const {
  return std::get_if<index_of<GeometryKind::arc>>(&geometry);
}
InsertGeometry* Entity::insert() {
  return std::get_if<index_of<GeometryKind::insert>>(&geometry);
}
const InsertGeometry* Entity::insert() const {
  return std::get_if<index_of<GeometryKind::insert>>(&geometry);
}
PointGeometry* Entity::point() {
  return std::get_if<index_of<GeometryKind::point>>(&geometry);
}
const PointGeometry* Entity::point() const {
  return std::get_if<index_of<GeometryKind::point>>(&geometry);
}
HatchGeometry* Entity::hatch() {
  return std::get_if<index_of<GeometryKind::hatch>>(&geometry);
}
const HatchGeometry* Entity::hatch() const {
  return std::get_if<index_of<GeometryKind::hatch>>(&geometry);
}

}  // namespace cad
