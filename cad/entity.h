#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

#include "cad/bounding_box.h"
#include "cad/geometry.h"

namespace cad {

// One decoded entity. kind always equals geometry.index(); change both
// together through set_geometry.
// Entity::space values.
inline constexpr std::uint8_t kModelSpace = 1;
inline constexpr std::uint8_t kPaperSpace = 2;

struct Entity {
  // Wide fields first, then narrow ones, so that the record packs tight. The
  // entity's id is its handle.
  std::uint64_t handle = 0;
  std::uint64_t owner_handle = 0;
  std::uint64_t block_header_handle = 0;
  BoundingBox bounds;
  std::int32_t layer = 0;
  std::int32_t linetype = -1;  // -1 none, -2 by handle (resolved later)
  float lineweight = 0.0f;
  float linetype_scale = 1.0f;
  std::int32_t owner_block = -1;
  std::int32_t layout_index = -1;
  std::int32_t viewport_index = -1;
  std::int32_t sort_key = 0;
  std::int16_t color_index = 256;  // 256 by layer, 0 by block, 1..255 palette
  std::uint16_t type_code = 0;     // object types are 16-bit
  std::array<std::uint8_t, 4> true_color{0, 0, 0, 0xFF};  // R, G, B, A
  std::uint8_t class_flags = 0;                           // 1 annotation, 2 text
  std::int8_t plot_style = -1;  // -1 by layer, -2 by block or handle, -3 dictionary default
  GeometryKind kind = GeometryKind::line;
  EntityClass render_class = EntityClass::curve;
  std::uint8_t space = kModelSpace;  // or kPaperSpace
  bool has_true_color = false;
  bool visible = true;
  bool in_block = false;
  EntityGeometry geometry;

  // Replaces the payload and sets kind to K.
  template <GeometryKind K>
  GeometryPayload<K>& set_geometry(GeometryPayload<K> payload) {
    auto& stored = geometry.emplace<static_cast<std::size_t>(K)>(std::move(payload));
    kind = K;
    return *StoredRecord<StoredPayload<K>>::get(&stored);
  }

  // The payload of kind K; null when the entity holds another.
  template <GeometryKind K>
  GeometryPayload<K>* payload() {
    return StoredRecord<StoredPayload<K>>::get(std::get_if<static_cast<std::size_t>(K)>(&geometry));
  }
  template <GeometryKind K>
  const GeometryPayload<K>* payload() const {
    return StoredRecord<StoredPayload<K>>::get(std::get_if<static_cast<std::size_t>(K)>(&geometry));
  }

  // Payload accessors: null when the entity does not hold that payload.
  LineGeometry* line();  // line, ray, xline
  const LineGeometry* line() const;
  EllipseGeometry* circle();  // circle, ellipse
  const EllipseGeometry* circle() const;
  ArcGeometry* arc();
  const ArcGeometry* arc() const;
  PolylineGeometry* polyline();  // polyline, lw_polyline
  const PolylineGeometry* polyline() const;
  TextGeometry* text();  // text, mtext
  const TextGeometry* text() const;
  InsertGeometry* insert();
  const InsertGeometry* insert() const;
  PointGeometry* point();
  const PointGeometry* point() const;
  HatchGeometry* hatch();
  const HatchGeometry* hatch() const;
};

}  // namespace cad
