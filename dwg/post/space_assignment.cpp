/*
 * Decides, for each entity, whether it lies in model space, in paper space with a layout, or
 * inside a block. assign_spaces collects the space owners once, assigns the layout viewports, and
 * then runs SpaceAssigner, whose passes run in a fixed order. First, blocks that a layout lists
 * are marked paper space. Next come the block headers' handle lists, then the owner handle each
 * entity's stream names, then owners filled in for entities still without one, then a diagnostic
 * when no entity reached either space. Last, entities with a layout owner are moved to paper
 * space. A later pass overwrites what an earlier one set for the same entity. All passes share a
 * per-handle cache of classify_owner_space results and one BlockMembership record.
 */
#include "dwg/post/space_assignment.h"

#include <string>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/post/layout_owners.h"

namespace dwg {

namespace {

// Tallies for one pass's debug line only. Each of the two assignment passes fills its own copy.
struct SpaceCounts {
  std::size_t resolved = 0;
  std::size_t model = 0;
  std::size_t paper = 0;
  std::size_t block = 0;  // attached to or left in a block
};

// Leaves layout_index as it is. Only the space and the block link change.
void place_top_level(cad::Entity& entity, std::uint8_t space) {
  entity.space = space;
  entity.in_block = false;
  entity.owner_block = -1;
}

// Holds references to the sink's entity and block vectors and edits them in place through run.
class SpaceAssigner {
 public:
  SpaceAssigner(PostInputs& inputs, const SpaceOwners& owners)
      : in_(inputs),
        owners_(owners),
        entities_(inputs.sink.entities()),
        blocks_(inputs.sink.blocks()) {}

  // The order matters. Blocks must carry is_paper_space before assign_to_owner reads it. Implicit
  // owners are only named for entities that both assignment passes left without one. The final
  // pass reads the owner handles those earlier passes set.
  void run() {
    mark_layout_blocks();
    assign_by_block_headers();
    assign_by_owners();
    name_implicit_owners();
    report_unresolved();
    final_paper_pass();
  }

 private:
  // A negative or out-of-range layout index counts as not model, so place_in_layout puts that
  // entity in paper space.
  bool is_model_layout(std::int32_t layout) const {
    const auto& layouts = in_.sink.layouts();
    return layout >= 0 && static_cast<std::size_t>(layout) < layouts.size() &&
           layouts[static_cast<std::size_t>(layout)].is_model_layout;
  }

  // classify_owner_space, once per handle: the block headers and the owners
  // name the same handles, and nothing it reads changes meanwhile.
  NamedSpace owner_space(std::uint64_t handle) {
    if (const NamedSpace* known = owner_spaces_.find(handle)) return *known;
    const NamedSpace space = classify_owner_space(owners_, in_, handle);
    owner_spaces_.set(handle, space);
    return space;
  }

  // Block index lists can hold indices outside the entity vector. Those indices are skipped, not
  // placed.
  bool valid_entity(std::int32_t e) const {
    return e >= 0 && static_cast<std::size_t>(e) < entities_.size();
  }

  // Blocks whose header a layout lists are paper space, with their entities.
  void mark_layout_blocks() {
    for (cad::Block& block : blocks_) {
      // Blocks already flagged for either space, and unnamed blocks, are left as they are.
      if (block.is_model_space || block.is_paper_space || block.name.empty()) continue;
      std::uint64_t header = block.block_header_handle;
      // A block without a stored header handle is looked up by its name.
      if (header == 0) header = in_.header_of_name(block.name);
      // Header aliases and headers that no layout lists are not marked.
      if (header == 0 || owners_.header_aliases.count(header) != 0 || !owners_.layout_of(header)) {
        continue;
      }
      block.is_paper_space = true;
      // Entities in both lists are placed twice, with the same result.
      for (const auto* list : {&block.entity_indices, &block.member_indices}) {
        for (const std::int32_t e : *list) {
          if (valid_entity(e))
            place_top_level(entities_[static_cast<std::size_t>(e)], cad::kPaperSpace);
        }
      }
      debug_log("[DWG] deterministic Paper Space for block '%s' (layout owner)\n",
                block.name.c_str());
    }
  }

  // The layout's own flag picks the space. For example, a layout whose record is not the model
  // layout gives paper space and one more in counts.paper.
  void place_in_layout(cad::Entity& entity, std::int32_t layout, SpaceCounts& counts) {
    entity.layout_index = layout;
    const bool model = is_model_layout(layout);
    place_top_level(entity, model ? cad::kModelSpace : cad::kPaperSpace);
    ++(model ? counts.model : counts.paper);
    ++counts.resolved;
  }

  // Without a known paper layout, the entity keeps whatever layout_index it already had.
  void place_in_paper(cad::Entity& entity) {
    place_top_level(entity, cad::kPaperSpace);
    if (owners_.paper_layout) entity.layout_index = *owners_.paper_layout;
  }

  // The BLOCK_HEADER whose handle list names an entity is its owner.
  void assign_by_block_headers() {
    const auto& owned = in_.context.blocks.block_header_by_owned_handle;
    const auto& handles = in_.context.references.entity_handles;
    // With either map empty, the pass does nothing and logs nothing.
    if (owned.empty() || handles.empty()) return;
    SpaceCounts counts;
    for_each_by_entity(handles, entities_.size(), [&](std::size_t e, std::uint64_t handle) {
      const std::uint64_t* header = owned.find(handle);
      // A header also lists the inserts of its own block. Taking such an insert as a member would
      // put it inside the block it draws, so references are skipped.
      if (header != nullptr && !references_block_of(entities_[e], *header)) {
        assign_to_header(static_cast<std::int32_t>(e), *header, counts);
      }
    });
    debug_log(
        "[DWG] block-header membership: resolved=%zu model=%zu paper=%zu attached=%zu "
        "members=%zu entity_handles=%zu\n",
        counts.resolved, counts.model, counts.paper, counts.block, owned.size(), handles.size());
  }

  // A block header lists the references to its block besides its members:
  // its inserts, and tables, which draw it; a table is kept as a placeholder
  // that stores no owner, being of model or paper space.
  bool references_block_of(const cad::Entity& entity, std::uint64_t header) const {
    // An owner-less placeholder is treated as a reference and never assigned to a header.
    if (entity.kind == cad::GeometryKind::placeholder && entity.owner_handle == 0) return true;
    const cad::InsertGeometry* insert = entity.insert();
    return insert != nullptr && insert->block_index >= 0 &&
           insert->block_index == in_.block_index_for(header, in_.block_name_for_handle(header));
  }

  // The owner handles are set before any space is found. An entity whose header has an empty name
  // or no block index keeps them, with its space untouched.
  void assign_to_header(std::int32_t e, std::uint64_t header, SpaceCounts& counts) {
    cad::Entity& entity = entities_[static_cast<std::size_t>(e)];
    entity.owner_handle = header;
    entity.block_header_handle = header;
    // A layout owner wins over the block name.
    if (const auto layout = owners_.layout_of(header)) {
      place_in_layout(entity, *layout, counts);
      return;
    }
    const std::string& name = in_.block_name_for_handle(header);
    NamedSpace space = named_space(name);
    if (space == NamedSpace::none) {
      if (name.empty()) return;
      const std::int32_t block = in_.block_index_for(header, name);
      if (block < 0) return;
      // An ordinary block name falls back to the cached owner classification. No space there means
      // the entity becomes a block member.
      space = owner_space(header);
      if (space == NamedSpace::none) {
        attach_to_block(e, block, counts);
        return;
      }
      if (space == NamedSpace::paper) {
        // The layout is cleared first, so the entity ends at -1 unless a paper layout is known.
        entity.layout_index = -1;
        place_in_paper(entity);
        ++counts.paper;
        ++counts.resolved;
        return;
      }
    }
    // Reached when the name itself names a space, or when the classification says model space.
    place_top_level(entity, space == NamedSpace::paper ? cad::kPaperSpace : cad::kModelSpace);
    ++(space == NamedSpace::paper ? counts.paper : counts.model);
    ++counts.resolved;
  }

  void attach_to_block(std::int32_t e, std::int32_t block, SpaceCounts& counts) {
    // Indices past the block vector are ignored, leaving the entity unchanged.
    if (static_cast<std::size_t>(block) >= blocks_.size()) return;
    cad::Entity& entity = entities_[static_cast<std::size_t>(e)];
    entity.owner_block = block;
    entity.in_block = true;
    // Counted only when membership_.add returns true.
    if (membership_.add(blocks_, block, e)) ++counts.block;
  }

  // The owner a stream names, when a layout lists it or it names a block;
  // 0 otherwise.
  std::uint64_t usable_owner(std::uint64_t owner) const {
    return owners_.layout_of(owner) || !in_.block_name_for_handle(owner).empty() ? owner : 0;
  }

  // Runs after the block-header pass, so an entity whose stream names a usable owner is placed
  // again from that owner.
  void assign_by_owners() {
    const auto& owners = in_.context.references.entity_owners;
    SpaceCounts counts;
    for_each_by_entity(owners, entities_.size(), [&](std::size_t e, std::uint64_t named) {
      const std::uint64_t owner = usable_owner(named);
      if (owner != 0) assign_to_owner(static_cast<std::int32_t>(e), owner, counts);
    });
    debug_log("[DWG] owner resolution: resolved=%zu model=%zu paper=%zu block=%zu owners=%zu\n",
              counts.resolved, counts.model, counts.paper, counts.block, owners.size());
  }

  void assign_to_owner(std::int32_t e, std::uint64_t owner, SpaceCounts& counts) {
    cad::Entity& entity = entities_[static_cast<std::size_t>(e)];
    // A layout owner sets both handles and places the entity by the layout, as in the header pass.
    if (const auto layout = owners_.layout_of(owner)) {
      entity.owner_handle = owner;
      entity.block_header_handle = owner;
      place_in_layout(entity, *layout, counts);
      return;
    }
    const std::string& name = in_.block_name_for_handle(owner);
    if (name.empty()) return;
    const NamedSpace named = named_space(name);
    std::int32_t block = in_.block_index_for(owner, name);
    // A block index past the block vector is treated as no block.
    if (static_cast<std::size_t>(block) >= blocks_.size()) block = -1;
    // With neither a block nor a space name, the entity is left untouched.
    if (block < 0 && named == NamedSpace::none) return;
    entity.owner_handle = owner;
    // block_header_handle is set only when the owner object really is a BLOCK_HEADER.
    if (in_.object_type(owner) == kTypeBlockHeader) entity.block_header_handle = owner;
    entity.owner_block = block;
    // Unlike the header pass, resolved also counts entities that end up as block members.
    ++counts.resolved;
    const cad::Block* record = block >= 0 ? &blocks_[static_cast<std::size_t>(block)] : nullptr;
    // The space is set directly rather than through place_top_level, so owner_block keeps the
    // block index. A record marked paper by mark_layout_blocks also lands here.
    if (named == NamedSpace::paper || (record != nullptr && record->is_paper_space)) {
      entity.space = cad::kPaperSpace;
      entity.in_block = false;
      ++counts.paper;
    } else if (named == NamedSpace::model || (record != nullptr && record->is_model_space)) {
      entity.space = cad::kModelSpace;
      entity.in_block = false;
      ++counts.model;
    } else {
      // Reached only for an ordinary block record, which is neither flagged nor named as a space.
      const NamedSpace space = owner_space(owner);
      if (space == NamedSpace::paper) {
        place_in_paper(entity);
        ++counts.paper;
      } else if (space == NamedSpace::model) {
        place_top_level(entity, cad::kModelSpace);
        ++counts.model;
      } else {
        // Owned by an ordinary block: a member of it, as the block headers make theirs.
        attach_to_block(e, block, counts);
      }
    }
  }

  // The lowest BLOCK_HEADER handle named as that space, 0 when none is.
  std::uint64_t space_header(NamedSpace space) const {
    std::uint64_t lowest = 0;
    for (const auto& [handle, name] : in_.header_names) {
      // A lowest value of 0 means none found yet, so a header with handle 0 is never chosen.
      if (named_space(name) == space && (lowest == 0 || handle < lowest)) lowest = handle;
    }
    return lowest;
  }

  // Entities of model space or of the active paper space store no owner;
  // their owner is that space's block record.
  void name_implicit_owners() {
    const std::uint64_t model = space_header(NamedSpace::model);
    const std::uint64_t paper = space_header(NamedSpace::paper);
    for (cad::Entity& entity : entities_) {
      // Entities with any owner already, or inside a block, are skipped.
      if (entity.owner_handle != 0 || entity.block_header_handle != 0 || entity.in_block) continue;
      // Any space other than paper, including one never set, takes the model header. The owner
      // stays 0 when no header is named for that space.
      const std::uint64_t owner = entity.space == cad::kPaperSpace ? paper : model;
      entity.owner_handle = owner;
      entity.block_header_handle = owner;
    }
  }

  void report_unresolved() {
    const auto& owners = in_.context.references.entity_owners;
    // With no owner handles captured, there is nothing to report.
    if (owners.empty()) return;
    for (const cad::Entity& entity : entities_) {
      // One entity in either space is enough to suppress the diagnostic.
      if (entity.space == cad::kModelSpace || entity.space == cad::kPaperSpace) return;
    }
    in_.sink.add_diagnostic(cad::make_diagnostic(
        "dwg_space_owner_unresolved", "Semantic gap",
        "DWG entity owner handles were captured but could not be resolved to *MODEL_SPACE or "
        "*PAPER_SPACE block records.",
        owners.size()));
  }

  // Moves non-block entities, not already in paper space, whose header handle (or owner handle
  // when the header is 0) a layout lists. Their layout_index is left unchanged.
  void final_paper_pass() {
    std::size_t moved = 0;
    for (cad::Entity& entity : entities_) {
      if (entity.space == cad::kPaperSpace || entity.in_block) continue;
      const std::uint64_t h =
          entity.block_header_handle != 0 ? entity.block_header_handle : entity.owner_handle;
      if (h == 0 || !owners_.layout_of(h)) continue;
      place_top_level(entity, cad::kPaperSpace);
      ++moved;
    }
    if (moved != 0)
      debug_log("[DWG] final paper-space pass (layout owners): %zu entities\n", moved);
  }

  PostInputs& in_;
  const SpaceOwners& owners_;
  std::vector<cad::Entity>& entities_;
  std::vector<cad::Block>& blocks_;
  // Block members added by either assignment pass, shared so the same member is not added twice.
  BlockMembership membership_;
  // Cache for owner_space, keyed by owner handle.
  FlatHandleMap<NamedSpace> owner_spaces_;
};

// Debug output only, from the counters and table maps that the parse filled in.
void report_table_resolution(const PostInputs& in) {
  debug_log(
      "[DWG] Layer resolution: resolved=%zu map_size=%zu  Linetype resolution: resolved=%zu "
      "map_size=%zu\n",
      static_cast<std::size_t>(in.context.counters.layers_resolved),
      in.state.tables.layer_handles.size(),
      static_cast<std::size_t>(in.context.counters.linetypes_resolved),
      in.state.tables.linetype_handles.size());
}

}  // namespace

// The owners are collected once and shared by the viewport step and the assigner.
void assign_spaces(PostInputs& inputs) {
  const SpaceOwners owners = collect_space_owners(inputs);
  assign_layout_viewports(owners, inputs);
  SpaceAssigner(inputs, owners).run();
  report_table_resolution(inputs);
}

}  // namespace dwg
