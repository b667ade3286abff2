/*
 * Gathers, for each block, the indices of the entities that belong to it, drawn from three sources
 * in a fixed order: the block's entity list, its member list and an index of entities by block
 * header handle. A MemberCollector per block screens each candidate. It drops out-of-range and
 * already-seen indices and attribute texts. It keeps the rest when their owner or block header
 * handle names the block, or when their reference point lies within kMaxOffsetFromBase of the base
 * point. Members keep the order in which they first appear across the sources, and model and paper
 * space blocks get empty lists.
 */
#include "export/block_members.h"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace dwg {

namespace {

// Checked on X and Y separately, so the accepted region is a 2000-by-2000 square around the base
// point, not a circle.
constexpr double kMaxOffsetFromBase = 1000.0;

using HandleIndex = std::unordered_map<std::uint64_t, std::vector<std::int32_t>>;

struct Position2d {
  double x;
  double y;
};

// Entities by non-zero block header handle, in entity order.
HandleIndex entities_by_block_header(const std::vector<cad::Entity>& entities) {
  HandleIndex index;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const std::uint64_t handle = entities[i].block_header_handle;
    // A zero handle is never indexed, so a block without a header handle cannot gather entities
    // through this map.
    if (handle != 0) index[handle].push_back(static_cast<std::int32_t>(i));
  }
  return index;
}

// Insertion of an insert, else the centre of the bounds; none for empty bounds.
std::optional<Position2d> reference_point(const cad::Entity& entity) {
  if (const auto* insert = entity.insert())
    return Position2d{insert->insertion.x, insert->insertion.y};
  if (entity.bounds.empty()) return std::nullopt;
  // Widened to double before adding; e.g. bounds x from 10 to 30 give a centre of 20.
  return Position2d{(static_cast<double>(entity.bounds.min.x) + entity.bounds.max.x) * 0.5,
                    (static_cast<double>(entity.bounds.min.y) + entity.bounds.max.y) * 0.5};
}

bool near_base(const cad::Entity& entity, const cad::Point3f& base) {
  const auto point = reference_point(entity);
  // An entity with no reference point (not an insert, empty bounds) is never near; e.g. with base
  // (0,0), a point at (999,-1000) is near and one at (1000.5,0) is not.
  return point && std::fabs(point->x - base.x) <= kMaxOffsetFromBase &&
         std::fabs(point->y - base.y) <= kMaxOffsetFromBase;
}

// The entity's own owner or block header handle names the block.
bool assigned_by_file(const cad::Entity& entity, const cad::Block& block) {
  const auto names_block = [&block](std::uint64_t handle) {
    // A zero handle never matches, even for a block whose own handle fields are zero.
    return handle != 0 && (handle == block.block_header_handle || handle == block.block_handle);
  };
  return names_block(entity.owner_handle) || names_block(entity.block_header_handle);
}

// A member the file assigns to the block always stays; one listed by
// position alone stays only near the base point.
bool is_member(const cad::Entity& entity, const cad::Block& block) {
  const auto* text = entity.text();
  // Attribute texts are dropped before any handle or position test, so even one the file assigns
  // to the block is not a member.
  if (text != nullptr && text->is_attribute) return false;
  return assigned_by_file(entity, block) || near_base(entity, block.base_point);
}

class MemberCollector {
 public:
  MemberCollector(const std::vector<cad::Entity>& entities, const cad::Block& block)
      : entities_(entities), block_(block) {}

  void consider(const std::vector<std::int32_t>& candidates) {
    for (const std::int32_t index : candidates) {
      if (index < 0 || static_cast<std::size_t>(index) >= entities_.size()) continue;
      // An index that appears in several sources is judged only at its first appearance; once
      // rejected it stays rejected.
      if (!seen_.insert(index).second) continue;
      if (is_member(entities_[static_cast<std::size_t>(index)], block_)) {
        members_.push_back(index);
      }
    }
  }

  std::vector<std::int32_t> take() { return std::move(members_); }

 private:
  const std::vector<cad::Entity>& entities_;
  const cad::Block& block_;
  std::unordered_set<std::int32_t> seen_;
  std::vector<std::int32_t> members_;
};

}  // namespace

std::vector<std::vector<std::int32_t>> compute_block_members(const cad::SceneGraph& graph) {
  const std::vector<cad::Entity>& entities = graph.entities();
  const std::vector<cad::Block>& blocks = graph.blocks();
  const HandleIndex by_header = entities_by_block_header(entities);
  // One list per block in block order, so the indices line up with graph.blocks(); skipped blocks
  // keep an empty list.
  std::vector<std::vector<std::int32_t>> members(blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const cad::Block& block = blocks[b];
    if (block.is_model_space || block.is_paper_space) continue;
    MemberCollector collector(entities, block);
    // The order of these three calls decides both the member order and which source an entity is
    // first judged from.
    collector.consider(block.entity_indices);
    collector.consider(block.member_indices);
    if (block.block_header_handle != 0) {
      const auto found = by_header.find(block.block_header_handle);
      if (found != by_header.end()) collector.consider(found->second);
    }
    members[b] = collector.take();
  }
  return members;
}

}  // namespace dwg
