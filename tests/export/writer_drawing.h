/*
 * Builds small scene graphs for the GeoJSON writer tests and runs the writer over chosen top-level
 * entities. Drawing owns a SceneGraph that its constructor seeds with three layers, in the order
 * the kLayer0, kWalls and kDoors indices name them. The make_* helpers fill an entity's layer,
 * handle, type code and geometry; line, point and text helpers also set its bounds. Drawing's add
 * methods store these entities, and a block must be added before add_member can refer to its
 * index. run_writer writes each listed index and records a thrown runtime_error message without
 * stopping, and split_lines cuts the output into lines for assertions.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cad/color.h"
#include "cad/hatch_outline.h"
#include "cad/scene_graph.h"
#include "export/geojson_writer.h"

namespace writer_test {

// Layers every test drawing starts with.
inline constexpr std::int32_t kLayer0 = 0;  // "0", colour 7 (white)
inline constexpr std::int32_t kWalls = 1;   // "Walls", colour 5 (blue)
inline constexpr std::int32_t kDoors = 2;   // "Doors", colour 4 (cyan)

inline constexpr std::int32_t kTypeText = 1;
inline constexpr std::int32_t kTypeAttrib = 2;
inline constexpr std::int32_t kTypeInsert = 7;
inline constexpr std::int32_t kTypeMinsert = 8;
inline constexpr std::int32_t kTypePolyline2d = 15;
inline constexpr std::int32_t kTypeArc = 17;
inline constexpr std::int32_t kTypeCircle = 18;
inline constexpr std::int32_t kTypeLine = 19;
inline constexpr std::int32_t kTypePoint = 27;
inline constexpr std::int32_t kTypeMtext = 44;
inline constexpr std::int32_t kTypeLwPolyline = 77;
inline constexpr std::int32_t kTypeHatch = 78;

inline cad::Layer make_layer(std::string name, std::int32_t color) {
  cad::Layer layer;
  layer.name = std::move(name);
  layer.color = color;
  return layer;
}

// Sets only layer, handle and type code; geometry and bounds stay default until the caller fills
// them.
inline cad::Entity base_entity(std::int32_t layer, std::uint64_t handle, std::uint16_t type_code) {
  cad::Entity e;
  e.layer = layer;
  e.handle = handle;
  e.type_code = type_code;
  return e;
}

inline cad::Entity make_line(cad::Point3f a, cad::Point3f b, std::int32_t layer,
                             std::uint64_t handle) {
  cad::Entity e = base_entity(layer, handle, kTypeLine);
  e.set_geometry<cad::GeometryKind::line>({a, b});
  // Both endpoints go into the bounds so the box covers the whole segment.
  e.bounds.expand(a);
  e.bounds.expand(b);
  return e;
}

inline cad::Entity make_point(cad::Point3f p, std::int32_t layer, std::uint64_t handle) {
  cad::Entity e = base_entity(layer, handle, kTypePoint);
  e.set_geometry<cad::GeometryKind::point>({p});
  e.bounds.expand(p);
  return e;
}

// A hatch loop of a polyline path through `vertices`, without bulges.
inline cad::HatchLoop polyline_loop(std::initializer_list<cad::Point3f> vertices) {
  cad::HatchLoop loop;
  loop.polyline = true;
  loop.closed = true;
  // Only x and y are kept, flattened in order, so three vertices give six values and z is dropped.
  for (const cad::Point3f& v : vertices) loop.values.insert(loop.values.end(), {v.x, v.y});
  std::vector<cad::Point3f> ring;
  // The ring built into the scratch vector is discarded; only the count append_hatch_ring returns
  // is kept as ring_points, so the loop carries the count the outline code itself produces.
  loop.ring_points = static_cast<std::uint32_t>(cad::append_hatch_ring({}, loop, ring));
  return loop;
}

inline cad::Entity make_insert(std::int32_t block, cad::Point3f at, float scale, std::int32_t layer,
                               std::uint64_t handle) {
  cad::Entity e = base_entity(layer, handle, kTypeInsert);
  cad::InsertGeometry insert;
  insert.block_index = block;
  insert.insertion = at;
  // The same factor goes to x and y, giving a uniform scale; the insert's bounds are left empty.
  insert.scale_x = scale;
  insert.scale_y = scale;
  e.set_geometry<cad::GeometryKind::insert>(std::move(insert));
  return e;
}

inline cad::Entity make_text(cad::GeometryKind kind, std::string text, cad::Point3f at,
                             std::int32_t layer, std::uint64_t handle, std::int32_t type_code) {
  cad::Entity e = base_entity(layer, handle, type_code);
  cad::TextGeometry geometry;
  geometry.insertion = at;
  geometry.text = std::move(text);
  // Only the mtext kind is stored as mtext; every other kind passed here ends up as text geometry.
  if (kind == cad::GeometryKind::mtext) {
    e.set_geometry<cad::GeometryKind::mtext>(std::move(geometry));
  } else {
    e.set_geometry<cad::GeometryKind::text>(std::move(geometry));
  }
  // The bounds hold only the insertion point, not any extent of the text itself.
  e.bounds.expand(at);
  return e;
}

inline cad::Entity make_attrib(std::string tag, std::string value, cad::Point3f at,
                               std::int32_t layer, std::uint64_t handle) {
  cad::Entity e =
      make_text(cad::GeometryKind::text, std::move(value), at, layer, handle, kTypeAttrib);
  // make_text has just stored text geometry, which is edited in place here; the value became the
  // text, and the tag, attribute flag and fixed height of 2.5 are added.
  cad::TextGeometry& text = *e.text();
  text.tag = std::move(tag);
  text.is_attribute = true;
  text.height = 2.5f;
  return e;
}

inline cad::AttributeRef attribute_ref(std::string tag, std::string value, bool visible,
                                       std::int64_t entity_index) {
  cad::AttributeRef attribute;
  attribute.tag = std::move(tag);
  attribute.value = std::move(value);
  attribute.visible = visible;
  attribute.entity_index = entity_index;
  return attribute;
}

// A drawing under construction, with the three standard layers.
struct Drawing {
  cad::SceneGraph graph;

  Drawing() {
    // Each layer stores the RGBA value from aci_to_rgba cast to int32, not the colour index
    // itself.
    graph.add_layer(make_layer("0", static_cast<std::int32_t>(cad::aci_to_rgba(7))));
    graph.add_layer(make_layer("Walls", static_cast<std::int32_t>(cad::aci_to_rgba(5))));
    graph.add_layer(make_layer("Doors", static_cast<std::int32_t>(cad::aci_to_rgba(4))));
  }

  // Returns the index add_entity assigns, which later calls such as insert_of and add_member's
  // block lists use.
  std::int32_t add(cad::Entity entity) { return graph.add_entity(std::move(entity)); }

  // An entity that belongs to a block definition.
  std::int32_t add_member(cad::Entity entity, std::int32_t block) {
    // The flag is set before the entity is added so the graph stores it already marked as a block
    // member.
    entity.in_block = true;
    const std::int32_t index = add(std::move(entity));
    // block must be an index returned by add_block; member indices are appended in call order.
    graph.blocks()[static_cast<std::size_t>(block)].entity_indices.push_back(index);
    return index;
  }

  std::int32_t add_block(std::string name, cad::Point3f base = {}) {
    cad::Block block;
    block.name = std::move(name);
    block.base_point = base;
    return graph.add_block(std::move(block));
  }

  cad::InsertGeometry& insert_of(std::int32_t entity) {
    // The entity must hold insert geometry; the reference edits the graph's copy directly.
    return *graph.entities()[static_cast<std::size_t>(entity)].insert();
  }
};

struct WriteRun {
  std::string output;
  // Read from the writer once every listed entity has been attempted.
  std::int32_t features_written = 0;
  std::int32_t skipped = 0;
  std::vector<std::string> errors;  // one per top-level entity that threw
};

// Writes the given top-level entities the way the export does.
inline WriteRun run_writer(const cad::SceneGraph& graph, const std::vector<std::int32_t>& top) {
  std::ostringstream out;
  dwg::GeoJsonWriter writer(graph, out);
  WriteRun run;
  for (const std::int32_t index : top) {
    try {
      // Each index is written with a default-constructed AffineTransform and the remaining
      // arguments fixed at 0, nullptr and false.
      writer.write_entity(index, dwg::AffineTransform{}, 0, nullptr, false);
    } catch (const std::runtime_error& error) {
      run.errors.emplace_back(error.what());
    }
  }
  // Taken after the loop so the string holds the lines of every entity written.
  run.output = out.str();
  run.features_written = writer.features_written();
  run.skipped = writer.skipped();
  return run;
}

// The lines of an output, each without its line feed; a missing final line
// feed leaves the last piece as a line too.
inline std::vector<std::string> split_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty output gives no lines; "a\n" gives one line, "a\nb" gives two, and "\n\n" gives two
  // empty lines.
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(output.substr(start));
      break;
    }
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace writer_test
