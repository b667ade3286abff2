/*
 * Builds post-processing inputs by hand so tests can run post_process_objects without parsing a
 * file. PostDrawing extends the writer test Drawing with a ParserState and a ParseContext. Each
 * add_* helper puts an item into the graph and also fills the handle, owner, block or layout maps
 * that would normally come from reading objects. Entity indices returned by add are cast to
 * uint64_t and used as the keys of the reference maps. Tests call the helpers, then run() once,
 * then read entities, blocks and diagnostics back by index.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/parse_state.h"
#include "dwg/post/post_process.h"
#include "tests/export/writer_drawing.h"

namespace post_test {

using writer_test::kDoors;
using writer_test::kLayer0;
using writer_test::kWalls;

// A drawing with the maps the object loop would have filled, built by hand.
struct PostDrawing : writer_test::Drawing {
  dwg::ParserState state;
  dwg::ParseContext context;

  // An entity read from an object of `handle`.
  std::int32_t add_read(cad::Entity entity) {
    // Read before the move, since entity is moved into add.
    const std::uint64_t handle = entity.handle;
    const std::int32_t index = add(std::move(entity));
    // Keyed by the graph index that add returned. An entity added with plain add has no entry
    // here, which is how a test models an object with no entity handle.
    context.references.entity_handles.set(static_cast<std::uint64_t>(index), handle);
    return index;
  }

  // An entity whose handle stream names `owner`.
  std::int32_t add_owned(cad::Entity entity, std::uint64_t owner) {
    // The owner is stored both on the entity and in entity_owners, under the same index.
    entity.owner_handle = owner;
    const std::int32_t index = add_read(std::move(entity));
    context.references.entity_owners.set(static_cast<std::uint64_t>(index), owner);
    return index;
  }

  // A BLOCK_HEADER object, its BLOCK and the block they define; the header
  // lists `owned`.
  std::int32_t add_defined_block(const std::string& name, std::uint64_t header,
                                 std::uint64_t block_handle,
                                 const std::vector<std::uint64_t>& owned = {}) {
    // The name and the owned handles are registered through add_header. Only the BLOCK handle goes
    // into block_names_by_handle, because the header is named in state instead.
    add_header(name, header, owned);
    cad::Block block;
    block.name = name;
    block.block_header_handle = header;
    block.block_handle = block_handle;
    const std::int32_t index = graph.add_block(std::move(block));
    // Both handles lead to the same block index, so a lookup by either one resolves to this block.
    context.blocks.block_index_by_handle[header] = index;
    context.blocks.block_index_by_handle[block_handle] = index;
    context.blocks.block_names_by_handle[block_handle] = name;
    return index;
  }

  // Registers a named BLOCK_HEADER with no block, so a header can resolve to a name but to no
  // block index. Each handle in owned is mapped back to this header.
  void add_header(const std::string& name, std::uint64_t header,
                  const std::vector<std::uint64_t>& owned = {}) {
    state.sections.block_header_names[header] = name;
    context.counters.object_types_by_handle.set(header, dwg::kTypeBlockHeader);
    for (const std::uint64_t h : owned) context.blocks.block_header_by_owned_handle.set(h, header);
  }

  // A layout whose handle list holds `handles`.
  std::int32_t add_layout(bool model, std::uint64_t record, std::vector<std::uint64_t> handles) {
    cad::Layout layout;
    layout.is_model_layout = model;
    layout.block_record_handle = record;
    const std::int32_t index = graph.add_layout(std::move(layout));
    // layout_handles is keyed by the layout's graph index.
    context.references.layout_handles[index] = std::move(handles);
    return index;
  }

  // Runs the whole pass once over the inputs built so far, so every helper call belongs before it.
  void run() { dwg::post_process_objects(state, context, graph); }

  const cad::Entity& entity(std::int32_t index) const {
    // Indexes the entity list directly, so index should come from add, add_read or add_owned.
    return graph.entities()[static_cast<std::size_t>(index)];
  }
  const cad::Block& block(std::int32_t index) const {
    return graph.blocks()[static_cast<std::size_t>(index)];
  }
  // Returns the first diagnostic with this code, or nullptr if there is none. The pointer refers
  // into the graph's diagnostic list.
  const cad::Diagnostic* diagnostic(const std::string& code) const {
    for (const cad::Diagnostic& d : graph.diagnostics()) {
      if (d.code == code) return &d;
    }
    return nullptr;
  }
};

inline cad::Entity line_at(float x, float y, std::uint64_t handle, std::int32_t layer = kLayer0) {
  // A unit diagonal line from (x, y) to (x + 1, y + 1).
  return writer_test::make_line({x, y, 0}, {x + 1, y + 1, 0}, layer, handle);
}

// An insert that the object loop has not resolved yet.
inline cad::Entity open_insert(std::uint64_t handle, std::int32_t layer = kLayer0) {
  // A block_index of -1 marks the insert as unresolved; it sits at the origin with scale 1.
  return writer_test::make_insert(-1, {0, 0, 0}, 1.0f, layer, handle);
}

}  // namespace post_test
