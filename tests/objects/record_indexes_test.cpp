/*
 * Tests three handle containers: a handle-to-type index, an index-to-handle table and a flat map
 * keyed by 64-bit handles. Each test fills a container out of order or with repeated keys, then
 * checks the size, the lookups and the absent keys. A later set on a key already present replaces
 * its value without adding to the count. The flat map's insert on an existing key returns false
 * and keeps the old value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "dwg/entities/record_indexes.h"

namespace dwg {
namespace record_indexes_test {

// The sequence appends 10, 20 and 30 in ascending order, then sets 5 before all of them, 25
// between two and 20 again. Size 5 and the value 6 for handle 20 show that the last set wins.
TEST(HandleTypeIndex, FindsTypesSetInAnyOrder) {
  HandleTypeIndex types;
  EXPECT_EQ(types.find(5), nullptr);
  // Ascending appends, then handles before, between and equal to them.
  for (const auto& [handle, type] : std::vector<std::pair<std::uint64_t, std::int32_t>>{
           {10, 1}, {20, 2}, {30, 3}, {5, 4}, {25, 5}, {20, 6}}) {
    types.set(handle, type);
  }
  EXPECT_EQ(types.size(), 5u);
  const std::vector<std::pair<std::uint64_t, std::int32_t>> expected{
      {5, 4}, {10, 1}, {20, 6}, {25, 5}, {30, 3}};
  for (const auto& [handle, type] : expected) {
    ASSERT_NE(types.find(handle), nullptr) << handle;
    EXPECT_EQ(*types.find(handle), type) << handle;
  }
  // The probes lie below the smallest handle, just past one, between two and above the largest.
  for (const std::uint64_t absent : {0u, 6u, 21u, 31u}) EXPECT_EQ(types.find(absent), nullptr);
}

// Index 6 is recorded but lies at the count of 5 or above, so for_each skips it. Index 1 lies
// below it but was never set.
TEST(EntityHandleIndex, VisitsRecordedEntitiesInIndexOrderBelowTheCount) {
  EntityHandleIndex handles;
  EXPECT_TRUE(handles.empty());
  handles.set(3, 0x30);
  handles.set(0, 0x10);
  handles.set(3, 0x31);  // replaced, counted once
  handles.set(6, 0x60);
  EXPECT_EQ(handles.size(), 3u);
  EXPECT_EQ(handles.at(3), 0x31u);
  // A gap below the highest set index is not an entry, so at throws there just as it does past the
  // end.
  EXPECT_THROW(handles.at(1), std::out_of_range);
  EXPECT_THROW(handles.at(99), std::out_of_range);
  std::vector<std::pair<std::size_t, std::uint64_t>> seen;
  handles.for_each(
      5, [&](std::size_t index, std::uint64_t handle) { seen.emplace_back(index, handle); });
  const std::vector<std::pair<std::size_t, std::uint64_t>> expected{{0, 0x10}, {3, 0x31}};
  EXPECT_EQ(seen, expected);
}

TEST(FlatHandleMap, KeepsEveryKeyThroughGrowthTheAllOnesKeyToo) {
  FlatHandleMap<std::uint64_t> map;
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find(7), nullptr);
  constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
  // Keys of one hash slot apart and far apart, past several growths.
  std::vector<std::uint64_t> keys{0, kAllOnes, kAllOnes - 1};
  // With 0, all-ones and all-ones minus one, this gives 1003 keys before key 5 is added.
  for (std::uint64_t k = 1; k <= 1000; ++k) keys.push_back(k << 32 | k);
  for (const std::uint64_t k : keys) map.set(k, k ^ 0x55);
  map.set(0, 1);  // replaced, counted once
  // kAllOnes is already present, so insert returns false and leaves its value alone; the loop
  // below still expects kAllOnes ^ 0x55.
  EXPECT_FALSE(map.insert(kAllOnes, 2));
  EXPECT_TRUE(map.insert(5, 6));
  // The 1003 keys plus the new key 5 make 1004. The set on key 0 replaced a value and did not add.
  EXPECT_EQ(map.size(), keys.size() + 1);
  EXPECT_EQ(*map.find(0), 1u);
  EXPECT_EQ(*map.find(5), 6u);
  // The loop starts at 1 because key 0 now holds 1, not 0 ^ 0x55.
  for (std::size_t i = 1; i < keys.size(); ++i) {
    ASSERT_NE(map.find(keys[i]), nullptr) << keys[i];
    EXPECT_EQ(*map.find(keys[i]), keys[i] ^ 0x55) << keys[i];
  }
  // Each probe sits next to a stored key: 4 is next to 5, 1 << 32 is one below 1 << 32 | 1, and
  // kAllOnes - 2 is next to kAllOnes - 1.
  for (const std::uint64_t absent : {std::uint64_t{4}, std::uint64_t{1} << 32, kAllOnes - 2}) {
    EXPECT_EQ(map.find(absent), nullptr) << absent;
  }
}

}  // namespace record_indexes_test
}  // namespace dwg
