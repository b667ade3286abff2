#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "dwg/container/object_locator.h"
#include "dwg/container/unmapped_objects.h"
#include "tests/support/object_image.h"

namespace dwg {
namespace {

constexpr DwgVersion kVersion = DwgVersion::r2000;
constexpr std::int64_t kJunk = -1;  // a byte at which no object frames

// Object data as the drawings store it: objects back to back, each with its
// check bytes, of the handles in `order`, and the offset of each handle's
// first object.
struct Data {
  std::vector<std::uint8_t> bytes;
  std::map<std::uint64_t, std::uint64_t> first_offsets;
};

Data data_of(const std::vector<std::int64_t>& order) {
  testsupport::ObjectImage image;
  image.check_bytes = kObjectCheckBytes;
  Data data;
  for (const std::int64_t item : order) {
    if (item == kJunk) {
      image.data.push_back(0);
      continue;
    }
    const auto handle = static_cast<std::uint64_t>(item);
    const std::uint64_t offset =
        image.add(handle, testsupport::line_object(kVersion, handle, 0.0, 0.0, 1.0, 1.0));
    data.first_offsets.emplace(handle, offset);
  }
  data.bytes = image.data;
  return data;
}

// A map of the first objects of `mapped` that ended early, searched.
DwgSections search(const Data& data, const std::vector<std::uint64_t>& mapped, bool ended_early) {
  DwgSections sections;
  sections.object_data = data.bytes;
  std::vector<HandleOffset> entries;
  for (const std::uint64_t handle : mapped) {
    entries.emplace_back(handle, data.first_offsets.at(handle));
  }
  sections.handle_offsets = HandleOffsets(std::move(entries));
  sections.object_map_reading.ended_early = ended_early;
  const ObjectLocator locator(kVersion, &sections);
  add_unmapped_objects(locator, sections);
  return sections;
}

// Each walk goes from the end of a mapped object up to the next mapped
// offset, or the end of the data, and stops at the first position that
// does not frame.
TEST(UnmappedObjects, ObjectsFollowingTheMappedOnesAreAddedWhenTheMapEndedEarly) {
  const struct {
    const char* what;
    std::vector<std::int64_t> order;
    std::vector<std::uint64_t> mapped;
    bool ended_early;
    std::vector<std::uint64_t> found;
    std::uint64_t ambiguous;
  } cases[] = {
      {"between and after the mapped objects",
       {1, 10, 11, 2, 12, 3, 13, 14},
       {1, 2, 3},
       true,
       {10, 11, 12, 13, 14},
       0},
      {"a sound map", {1, 10, 2}, {1, 2}, false, {}, 0},
      {"an old copy of a mapped object passed over", {1, 10, 1, 11, 2}, {1, 2}, true, {10, 11}, 0},
      {"a handle below the map's highest", {1, 5, 9, 10}, {1, 9}, true, {10}, 0},
      {"a byte that frames nothing ends the walk", {1, 10, kJunk, 11, 2}, {1, 2}, true, {10}, 0},
      {"a handle found twice", {1, 10, 2, 10, 11}, {1, 2}, true, {11}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Data data = data_of(c.order);
    const DwgSections sections = search(data, c.mapped, c.ended_early);
    std::vector<HandleOffset> expected;
    for (const std::uint64_t handle : c.mapped) {
      expected.emplace_back(handle, data.first_offsets.at(handle));
    }
    for (const std::uint64_t handle : c.found) {
      expected.emplace_back(handle, data.first_offsets.at(handle));
    }
    EXPECT_EQ(sections.handle_offsets, HandleOffsets(expected));
    EXPECT_EQ(sections.object_map_reading.objects_found, c.found.size());
    EXPECT_EQ(sections.object_map_reading.objects_ambiguous, c.ambiguous);
  }
}

// An object cut short by the end of the data, or one that would run into
// the next mapped object, is no object.
TEST(UnmappedObjects, AnObjectMustEndBeforeTheNextMappedOneAndTheData) {
  Data cut = data_of({1, 10});
  cut.bytes.pop_back();
  EXPECT_EQ(search(cut, {1}, true).object_map_reading.objects_found, 0u);

  // Object 2 mapped at the last check byte of object 10.
  Data overlapping = data_of({1, 10, 2});
  --overlapping.first_offsets[2];
  EXPECT_EQ(search(overlapping, {1, 2}, true).object_map_reading.objects_found, 0u);
}

}  // namespace
}  // namespace dwg
