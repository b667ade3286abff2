/*
 * Builds a SpaceOwners record that ties block records and VIEWPORT handles to layouts, then uses
 * it to place viewport entities and to classify an owner handle as model or paper space.
 * collect_space_owners runs three passes in a fixed order. First the layouts' handle lists fill
 * owner_blocks and layout_viewports. find_paper_layout reads owner_blocks, so it must come second.
 * Header aliases are gathered last from the block name index. classify_owner_space walks those
 * aliases with a bounded seen list, so a cycle ends the walk.
 */
#include "dwg/post/layout_owners.h"

#include <array>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"

namespace dwg {

namespace {

// Sizes the fixed seen array in classify_owner_space and caps the alias chain it follows, so a
// chain that needs a 17th handle yields none.
constexpr std::size_t kMaxAliasSteps = 16;

// Returns 0 for a negative index or one past the sink's layouts, so such a layout has no own
// record to match.
std::uint64_t layout_block_record(const PostInputs& in, std::int32_t layout) {
  const std::vector<cad::Layout>& layouts = in.sink.layouts();
  if (layout < 0 || static_cast<std::size_t>(layout) >= layouts.size()) return 0;
  return layouts[static_cast<std::size_t>(layout)].block_record_handle;
}

// Only a paper space name or the layout's own record makes a listed block
// record the space of a layout: an ordinary block a layout lists stays a
// block.
void collect_layout_handles(const PostInputs& in, SpaceOwners& owners) {
  const auto& layout_handles = in.context.references.layout_handles;
  // sorted_keys fixes the visiting order; plain hash-map iteration would make the layout that wins
  // a handle listed twice depend on hash order.
  for (const std::int32_t layout : sorted_keys(layout_handles)) {
    const std::uint64_t own_record = layout_block_record(in, layout);
    for (const std::uint64_t h : layout_handles.at(layout)) {
      const NamedSpace space = named_space(in.block_name_for_handle(h));
      const std::int32_t type = in.object_type(h);
      // Example: a handle named *Paper_Space becomes an owner block whatever its type, while a
      // handle named "DETAIL" becomes one only when it is a BLOCK_HEADER equal to this layout's
      // own record.
      if (space == NamedSpace::paper ||
          (space != NamedSpace::model && type == kTypeBlockHeader && h == own_record)) {
        owners.owner_blocks[h] = layout;
      }
      // The viewport mapping is independent of the owner test, so a VIEWPORT handle is recorded
      // even when it is not an owner block.
      if (type == kTypeViewport) owners.layout_viewports[h] = layout;
    }
  }
  debug_log("[DWG] layout handles: layouts=%zu owner_block_refs=%zu viewport_refs=%zu\n",
            layout_handles.size(), owners.owner_blocks.size(), owners.layout_viewports.size());
}

void find_paper_layout(const PostInputs& in, SpaceOwners& owners) {
  // Ascending handle order plus the early return make the lowest paper-named owner block decide;
  // only header_names is consulted, and paper_layout stays empty when no owner block's header is
  // paper-named.
  for (const std::uint64_t h : sorted_keys(owners.owner_blocks)) {
    const auto name = in.header_names.find(h);
    if (name != in.header_names.end() && named_space(name->second) == NamedSpace::paper) {
      owners.paper_layout = owners.owner_blocks.at(h);
      return;
    }
  }
}

// A block name's lowest header aliases the header that lists the name's
// handle, when they differ. Names are matched through the name index.
void collect_header_aliases(const PostInputs& in, SpaceOwners& owners) {
  const HandleNameMap& names = in.context.blocks.block_names_by_handle;
  const auto& owned = in.context.blocks.block_header_by_owned_handle;
  // Example: key 0x40 named "A", lowest header of "A" 0x20, header owning 0x40 is 0x30, giving
  // header_aliases[0x20] = 0x30; when several keys yield the same match, the largest key's owner
  // is written last.
  for (const std::uint64_t k : sorted_keys(names)) {
    const std::uint64_t match = in.header_of_name(names.at(k));
    if (match == 0) continue;
    const std::uint64_t* owner = owned.find(k);
    if (owner != nullptr && *owner != match) owners.header_aliases[match] = *owner;
  }
}

}  // namespace

std::optional<std::int32_t> SpaceOwners::layout_of(std::uint64_t handle) const {
  const auto found = owner_blocks.find(handle);
  if (found == owner_blocks.end()) return std::nullopt;
  return found->second;
}

SpaceOwners collect_space_owners(const PostInputs& inputs) {
  SpaceOwners owners;
  collect_layout_handles(inputs, owners);
  find_paper_layout(inputs, owners);
  collect_header_aliases(inputs, owners);
  return owners;
}

void assign_layout_viewports(const SpaceOwners& owners, PostInputs& inputs) {
  if (owners.layout_viewports.empty()) return;
  std::vector<cad::Entity>& entities = inputs.sink.entities();
  std::vector<cad::Viewport>& viewports = inputs.sink.viewports();
  std::size_t resolved = 0;
  for_each_by_entity(
      inputs.context.references.entity_handles, entities.size(),
      [&](std::size_t index, std::uint64_t handle) {
        cad::Entity& entity = entities[index];
        const auto found = owners.layout_viewports.find(handle);
        // An entity whose handle is listed as a viewport but was parsed as another kind is left
        // untouched and not counted.
        if (found == owners.layout_viewports.end() || entity.kind != cad::GeometryKind::viewport) {
          return;
        }
        entity.layout_index = found->second;
        entity.space = cad::kPaperSpace;
        const std::int32_t v = entity.viewport_index;
        // A negative or stale viewport_index leaves the Viewport table unchanged while the entity
        // still gets its layout and paper space.
        if (v >= 0 && static_cast<std::size_t>(v) < viewports.size()) {
          viewports[static_cast<std::size_t>(v)].layout_index = found->second;
        }
        ++resolved;
      });
  debug_log("[DWG] layout viewport owners resolved: %zu / %zu\n", resolved,
            owners.layout_viewports.size());
}

NamedSpace classify_owner_space(const SpaceOwners& owners, const PostInputs& inputs,
                                std::uint64_t handle) {
  std::array<std::uint64_t, kMaxAliasSteps> seen;  // the first seen_count are set
  std::size_t seen_count = 0;
  for (std::uint64_t h = handle; h != 0;) {
    for (std::size_t i = 0; i < seen_count; ++i) {
      // Meeting a handle again means the aliases loop, so no name can decide the space.
      if (seen[i] == h) return NamedSpace::none;
    }
    seen[seen_count++] = h;
    // Header names are checked before block_names_by_handle, so a header name that names a space
    // wins; a non-space name falls through to the other map.
    const auto header = inputs.header_names.find(h);
    if (header != inputs.header_names.end()) {
      if (const NamedSpace space = named_space(header->second); space != NamedSpace::none) {
        return space;
      }
    }
    const HandleNameMap& names = inputs.context.blocks.block_names_by_handle;
    if (const auto name = names.find(h); name != names.end()) {
      if (const NamedSpace space = named_space(name->second); space != NamedSpace::none) {
        return space;
      }
    }
    const auto alias = owners.header_aliases.find(h);
    // The seen_count test stops the walk before a 17th handle would be stored past the end of
    // seen.
    if (alias == owners.header_aliases.end() || seen_count == kMaxAliasSteps) {
      return NamedSpace::none;
    }
    h = alias->second;
  }
  // Reached only when an alias leads to handle 0 or the starting handle is 0.
  return NamedSpace::none;
}

}  // namespace dwg
