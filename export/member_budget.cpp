#include "export/member_budget.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "export/affine_transform.h"

namespace dwg {

namespace {

// Of the samples Dynblocks.dwg expands most: 35,975 member writes for its
// 47,174 entities; the others take fewer than one per entity.
constexpr std::int64_t kMemberWritesPerEntity = 16;
constexpr std::int64_t kMinMemberWrites = std::int64_t{1} << 18;

}  // namespace

std::int64_t member_write_budget(const cad::SceneGraph& graph) {
  const auto entities = static_cast<std::int64_t>(graph.entities().size());
  return std::max(kMinMemberWrites, kMemberWritesPerEntity * entities);
}

std::int64_t MemberWriteCut::allowance_of(std::size_t position) const {
  if (position < entity) return std::numeric_limits<std::int64_t>::max();
  return position == entity ? allowance : 0;
}

MemberWriteCut find_member_write_cut(const cad::SceneGraph& graph,
                                     std::shared_ptr<const BlockMembers> block_members,
                                     std::span<const std::int32_t> top, std::int64_t budget) {
  const std::vector<cad::Entity>& entities = graph.entities();
  GeoJsonWriter measure(graph, std::move(block_members));
  std::int64_t left = budget;
  for (std::size_t i = 0; i < top.size(); ++i) {
    // Only inserts make member writes.
    const auto index = static_cast<std::size_t>(top[i]);
    if (index >= entities.size() || entities[index].insert() == nullptr) continue;
    measure.set_member_writes(left);
    measure.write_entity(top[i], AffineTransform{}, 0, nullptr, false);
    if (measure.member_writes_cut() > 0) return {i, left};
    left = measure.member_writes_left();
  }
  return {};
}

}  // namespace dwg
