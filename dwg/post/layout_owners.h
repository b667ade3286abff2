#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "dwg/post/post_inputs.h"

namespace dwg {

// What the layouts and the block headers tell about spaces.
struct SpaceOwners {
  HandleIndexMap owner_blocks;      // block record a layout lists -> layout index
  HandleIndexMap layout_viewports;  // VIEWPORT handle -> layout index
  // BLOCK_HEADER handle -> the header that lists a block of the same name.
  std::unordered_map<std::uint64_t, std::uint64_t> header_aliases;
  // The layout of the lowest owner block whose header is named *Paper_Space.
  std::optional<std::int32_t> paper_layout;

  // The layout whose block record is `handle`, if a layout lists it.
  std::optional<std::int32_t> layout_of(std::uint64_t handle) const;
};

// The owner blocks and viewports of the layouts' handle lists (layouts in
// index order, a handle listed twice keeps the later layout) and the
// header aliases.
SpaceOwners collect_space_owners(const PostInputs& inputs);

// Gives the viewport entities the layouts list their layout and paper space.
void assign_layout_viewports(const SpaceOwners& owners, PostInputs& inputs);

// The space a BLOCK_HEADER's name says, following header aliases for at
// most 16 handles; none at a cycle or a longer chain.
NamedSpace classify_owner_space(const SpaceOwners& owners, const PostInputs& inputs,
                                std::uint64_t handle);

}  // namespace dwg
