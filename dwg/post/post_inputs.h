#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/post_process_sink.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// Space of a block name: the name upper-cased is "*MODEL_SPACE" or "*PAPER_SPACE".
enum class NamedSpace : std::uint8_t { none = 0, model = 1, paper = 2 };

NamedSpace named_space(const std::string& name);

// What every post-processing stage reads and edits, with the block header
// names indexed once.
struct PostInputs {
  PostInputs(const ParserState& state, ParseContext& context, cad::PostProcessSink& sink);

  // block_names_by_handle, else block_header_names, else empty.
  const std::string& block_name_for_handle(std::uint64_t handle) const;
  // The lowest BLOCK_HEADER handle of that name, 0 when none has it.
  std::uint64_t header_of_name(const std::string& name) const;
  // The type code of the object of `handle`, -1 when unknown.
  std::int32_t object_type(std::uint64_t handle) const;
  // The block of a BLOCK or BLOCK_HEADER handle, else of the name; -1 when
  // neither names one of the drawing's blocks.
  std::int32_t block_index_for(std::uint64_t handle, const std::string& name) const;

  const ParserState& state;
  ParseContext& context;
  cad::PostProcessSink& sink;
  const HandleNameMap& header_names;  // BLOCK_HEADER handle -> block name

 private:
  std::unordered_map<std::string, std::uint64_t> header_by_name_;
};

// Visits the entries of a map keyed by entity index in ascending index
// order, below `count` only; one lookup per index, so linear in the drawing.
template <typename Map, typename Visit>
void for_each_by_entity(const Map& map, std::size_t count, Visit visit) {
  if (map.empty()) return;
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = map.find(i);
    if (found != map.end()) visit(i, found->second);
  }
}

template <typename Visit>
void for_each_by_entity(const EntityHandleIndex& handles, std::size_t count, Visit visit) {
  handles.for_each(count, visit);
}

// The keys of a map in ascending order.
template <typename Map>
std::vector<typename Map::key_type> sorted_keys(const Map& map) {
  std::vector<typename Map::key_type> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// (block, entity) pairs already in the blocks' member lists; appends each
// pair once. A block's list is indexed at the first add to that block, so
// blocks no add names cost nothing; after that only add may change it.
class BlockMembership {
 public:
  // Appends `entity` to the members of `block` unless it is there; true
  // when appended.
  bool add(std::vector<cad::Block>& blocks, std::int32_t block, std::int32_t entity);

 private:
  static std::uint64_t key(std::int32_t block, std::int32_t entity);
  void index_block(const cad::Block& block, std::int32_t b);
  FlatHandleMap<bool> pairs_;
  std::vector<bool> indexed_;  // by block
};

}  // namespace dwg
