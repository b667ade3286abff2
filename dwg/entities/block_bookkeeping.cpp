/*
 * Tracks blocks while objects are read. A BLOCK opens a block: it records where the block's
 * entities start in the sink and resolves its name and BLOCK_HEADER. An ENDBLK closes it, fills in
 * a still pending name from nearby header handles, adds the `Block` record and maps both handles
 * to its index. `BlockBoundary` is built anew for each call and holds only references, so
 * everything carried from open to close lives in `BlockTracking::open_block`. Once every object is
 * read, `assign_block_members` moves each entity into the block that owns it, or into model or
 * paper space.
 */
#include "dwg/entities/block_bookkeeping.h"

#include <string>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"

namespace dwg {

namespace {

// Marks a block whose name is still unknown; `pending()` compares against it.
constexpr const char* kPendingName = "__pending__";
constexpr std::uint32_t kMaxStreamHandles = 20;
constexpr std::int64_t kNeighbourReach = 10;

const std::string* find_name(const HandleNameMap& names, std::uint64_t handle) {
  const auto found = names.find(handle);
  return found == names.end() || found->second.empty() ? nullptr : &found->second;
}

bool is_space_name(const std::string& name) {
  return cad::is_model_space_name(name) || cad::is_paper_space_name(name);
}

class BlockBoundary {
 public:
  BlockBoundary(const ObjectView& object, BlockTracking& tracking, cad::PostProcessSink& sink)
      : object_(object),
        open_(tracking.open_block),
        blocks_(tracking.blocks),
        tracking_(tracking),
        header_names_(tracking.sections.block_header_names),
        sink_(sink) {}

  void open() {
    const std::uint64_t handle = object_.handle();
    open_.current_block_first_entity = sink_.entities().size();
    open_.current_block_handle = handle;
    open_.current_block_header_handle = 0;
    open_.current_block_name = kPendingName;
    // Name sources are tried in this order: the name already stored for the BLOCK handle, a header
    // name under the BLOCK handle itself, then the header that owns the BLOCK.
    if (const std::string* name = find_name(blocks_.block_names_by_handle, handle)) {
      open_.current_block_name = *name;
    }
    if (pending()) take_header(handle);
    const std::uint64_t* owner = blocks_.block_header_by_owned_handle.find(handle);
    if (pending() && owner != nullptr) take_header(*owner);
    // Runs even when a name was already found, so a named BLOCK_HEADER in the handle stream
    // overrides the earlier sources.
    search_handle_stream();
  }

  void close() {
    // An ENDBLK seen without an open block adds no record.
    if (open_.current_block_handle == 0) return;  // no block is open
    if (pending()) name_from_neighbours();
    cad::Block block = make_block();
    const std::int32_t index = sink_.add_block(std::move(block));
    blocks_.block_index_by_handle[open_.current_block_handle] = index;
    const std::uint64_t header = open_.current_block_header_handle;
    // The header handle is mapped too, so owners that name either handle resolve to the same
    // block.
    if (header != 0 && header != open_.current_block_handle) {
      blocks_.block_index_by_handle[header] = index;
    }
    // Resetting to handle 0 is what lets a later stray ENDBLK return early.
    open_.current_block_name.clear();
    open_.current_block_handle = 0;
    open_.current_block_header_handle = 0;
  }

 private:
  bool pending() const { return open_.current_block_name == kPendingName; }

  void take_header(std::uint64_t header) {
    if (const std::string* name = find_name(header_names_, header)) {
      open_.current_block_name = *name;
      open_.current_block_header_handle = header;
    }
  }

  // The first BLOCK_HEADER named in the BLOCK's handle stream is its own.
  void search_handle_stream() {
    if (!object_.handle_stream_usable()) return;
    const std::uint64_t handle = object_.handle();
    const auto& types = tracking_.counters.object_types_by_handle;
    BitReader stream = object_.handle_stream();
    // At most 20 handles are read; a null reference or a read error ends the search.
    for (std::uint32_t i = 0; i < kMaxStreamHandles; ++i) {
      const HandleRef ref = stream.read_handle();
      if (stream.has_error() || is_null_ref(ref)) return;
      const std::uint64_t w = resolve_handle_ref(handle, ref);
      const std::int32_t* type = types.find(w);
      if (w == 0 || w == handle || type == nullptr || *type != kTypeBlockHeader) {
        continue;
      }
      if (const std::string* name = find_name(header_names_, w)) {
        open_.current_block_name = *name;
        open_.current_block_header_handle = w;
        blocks_.block_names_by_handle[w] = *name;
        blocks_.block_names_by_handle[handle] = *name;
      }
      // The search stops at the first BLOCK_HEADER even when it has no name, leaving the block
      // pending.
      return;
    }
  }

  // A neighbouring handle's name; never a space name, which would make the
  // block's members model or paper space content.
  void name_from_neighbours() {
    const std::uint64_t handle = open_.current_block_handle;
    // Offsets run from -10 to +10, so a lower handle wins. Example: handle 100 checks 90 first and
    // 110 last.
    for (std::int64_t d = -kNeighbourReach; d <= kNeighbourReach; ++d) {
      const std::uint64_t key = handle + static_cast<std::uint64_t>(d);
      const std::string* name = find_name(header_names_, key);
      if (name == nullptr || is_space_name(*name)) continue;
      open_.current_block_name = *name;
      // An existing header handle is kept; the neighbour's handle is used only when none was
      // found.
      if (open_.current_block_header_handle == 0) open_.current_block_header_handle = key;
      blocks_.block_names_by_handle[handle] = *name;
      return;
    }
    // With no neighbour found, the block is added with an empty name rather than the pending
    // marker.
    open_.current_block_name.clear();
  }

  cad::Block make_block() const {
    cad::Block block;
    block.name = open_.current_block_name;
    block.block_handle = open_.current_block_handle;
    block.block_header_handle = open_.current_block_header_handle;
    const auto base = blocks_.block_base_points.find(block.block_header_handle);
    if (base != blocks_.block_base_points.end()) block.base_point = base->second;
    // The block is an xref when either its header or its BLOCK handle is flagged.
    block.is_xref = is_xref(block.block_header_handle) || is_xref(block.block_handle);
    if (is_space_name(block.name)) {
      debug_log(
          "[DWG BLOCK] %s: handle=%llu entities=%zu\n", block.name.c_str(),
          static_cast<unsigned long long>(block.block_handle),
          static_cast<std::size_t>(sink_.entities().size() - open_.current_block_first_entity));
    }
    // A second block of an anonymous name takes its BLOCK handle's digits.
    if (!block.name.empty() && block.name.front() == '*' && sink_.find_block(block.name) >= 0) {
      // Example: when "*U" already exists and the BLOCK handle is 42, the new block becomes "*U42"
      // (decimal digits).
      block.name += std::to_string(block.block_handle);
    }
    return block;
  }

  bool is_xref(std::uint64_t handle) const {
    const auto found = tracking_.xref_blocks.find(handle);
    return found != tracking_.xref_blocks.end() && found->second;
  }

  const ObjectView& object_;
  OpenBlock& open_;
  BlockMaps& blocks_;
  BlockTracking& tracking_;
  const HandleNameMap& header_names_;
  cad::PostProcessSink& sink_;
};

// The block an entity belongs to, -1 when it names an owner that is no
// block (it stays where it is).
std::int32_t owning_block(const cad::Entity& entity, const BlockMaps& blocks,
                          std::int32_t model_block) {
  // An entity without an owner belongs to the model space block only when its space is model
  // space; otherwise it stays where it is.
  if (entity.owner_handle == 0) return entity.space == cad::kModelSpace ? model_block : -1;
  const auto found = blocks.block_index_by_handle.find(entity.owner_handle);
  return found == blocks.block_index_by_handle.end() ? -1 : found->second;
}

}  // namespace

bool track_block_boundary(const ObjectView& object, BlockTracking& tracking,
                          cad::PostProcessSink& sink) {
  if (object.type() == kTypeBlock) {
    BlockBoundary(object, tracking, sink).open();
    return true;
  }
  if (object.type() == kTypeEndBlock) {
    BlockBoundary(object, tracking, sink).close();
    return true;
  }
  return false;
}

void assign_block_members(const BlockMaps& blocks, cad::PostProcessSink& sink) {
  std::vector<cad::Block>& records = sink.blocks();
  std::int32_t model_block = -1;
  // The first block flagged as model space is used.
  for (std::size_t b = 0; b < records.size() && model_block < 0; ++b) {
    if (records[b].is_model_space) model_block = static_cast<std::int32_t>(b);
  }
  std::vector<cad::Entity>& entities = sink.entities();
  for (std::size_t i = 0; i < entities.size(); ++i) {
    cad::Entity& entity = entities[i];
    const std::int32_t b = owning_block(entity, blocks, model_block);
    // Unknown owners and indices outside the records leave the entity untouched.
    if (b < 0 || static_cast<std::size_t>(b) >= records.size()) continue;
    cad::Block& block = records[static_cast<std::size_t>(b)];
    block.entity_indices.push_back(static_cast<std::int32_t>(i));
    if (block.is_model_space || block.is_paper_space) {
      entity.in_block = false;
      entity.owner_block = -1;
      entity.space = block.is_paper_space ? cad::kPaperSpace : cad::kModelSpace;
    } else {
      entity.in_block = true;
      entity.owner_block = b;
    }
  }
}

}  // namespace dwg
