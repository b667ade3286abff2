/*
 * Implements the lookups of PostInputs and the duplicate guard of BlockMembership. The constructor
 * indexes block header names once, and the lookups fall back from the parse context's maps to
 * header names or to the sink's block search. BlockMembership keeps (block, entity) keys so that
 * repeated adds append each member once.
 */
#include "dwg/post/post_inputs.h"

#include "cad/records.h"

namespace dwg {

NamedSpace named_space(const std::string& name) {
  // Model is tested first, so a name that passes both checks counts as model space.
  if (cad::is_model_space_name(name)) return NamedSpace::model;
  if (cad::is_paper_space_name(name)) return NamedSpace::paper;
  return NamedSpace::none;
}

PostInputs::PostInputs(const ParserState& parser_state, ParseContext& parse_context,
                       cad::PostProcessSink& drawing)
    : state(parser_state),
      context(parse_context),
      sink(drawing),
      header_names(parser_state.sections.block_header_names) {
  // In handle order, so that the lowest handle of a name is kept.
  for (const std::uint64_t handle : sorted_keys(header_names)) {
    // emplace keeps a name already present, so with sorted handles headers 0x30 and 0x1F both
    // named "A" map "A" to 0x1F.
    header_by_name_.emplace(header_names.at(handle), handle);
  }
}

const std::string& PostInputs::block_name_for_handle(std::uint64_t handle) const {
  // A static empty string lets a missing handle return a reference that stays valid.
  static const std::string kNone;
  const HandleNameMap& names = context.blocks.block_names_by_handle;
  if (const auto found = names.find(handle); found != names.end()) return found->second;
  if (const auto found = header_names.find(handle); found != header_names.end()) {
    return found->second;
  }
  return kNone;
}

std::uint64_t PostInputs::header_of_name(const std::string& name) const {
  const auto found = header_by_name_.find(name);
  return found == header_by_name_.end() ? 0 : found->second;
}

std::int32_t PostInputs::object_type(std::uint64_t handle) const {
  const std::int32_t* found = context.counters.object_types_by_handle.find(handle);
  return found == nullptr ? -1 : *found;
}

std::int32_t PostInputs::block_index_for(std::uint64_t handle, const std::string& name) const {
  const HandleIndexMap& indices = context.blocks.block_index_by_handle;
  const auto found = indices.find(handle);
  // A stored negative index counts as missing and falls back to the name search.
  if (found != indices.end() && found->second >= 0) return found->second;
  return sink.find_block(name);
}

void BlockMembership::index_block(const cad::Block& block, std::int32_t b) {
  for (const std::int32_t e : block.member_indices) {
    // Negative member indices are skipped and never enter pairs_.
    if (e >= 0) pairs_.insert(key(b, e), true);
  }
}

bool BlockMembership::add(std::vector<cad::Block>& blocks, std::int32_t block,
                          std::int32_t entity) {
  if (block < 0 || static_cast<std::size_t>(block) >= blocks.size()) return false;
  const auto at = static_cast<std::size_t>(block);
  // indexed_ grows lazily because blocks may be appended after earlier adds; new slots start
  // unindexed.
  if (indexed_.size() < blocks.size()) indexed_.resize(blocks.size(), false);
  if (!indexed_[at]) {
    indexed_[at] = true;
    // Loading the block's current members first keeps an entity already listed from being appended
    // again.
    index_block(blocks[at], block);
  }
  if (!pairs_.insert(key(block, entity), true)) return false;
  blocks[at].member_indices.push_back(entity);
  return true;
}

std::uint64_t BlockMembership::key(std::int32_t block, std::int32_t entity) {
  // Casting through uint32 stops a negative value from sign-extending into the other half; block
  // 2, entity 5 gives 0x0000000200000005.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(block)) << 32) |
         static_cast<std::uint32_t>(entity);
}

}  // namespace dwg
