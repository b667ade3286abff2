// Inserts resolved to their blocks and ATTRIB entities attached to them.
#include <gtest/gtest.h>

#include "tests/post/post_fixture.h"

namespace post_test {
namespace {

using writer_test::make_attrib;

// Handles of the DOOR BLOCK_HEADER and of its BLOCK. add_defined_block maps both to one block
// index, so an insert's list may name either handle.
constexpr std::uint64_t kDoorHeader = 0x30;
constexpr std::uint64_t kDoorBlock = 0x31;

// No insert_handles entry is set, so only fallback_candidates can resolve the insert. The
// expectations show it resolves to DOOR and yields one diagnostic whose version text matches the
// r2004 version set on the state.
TEST(PostInserts, FallbackCandidatesResolveTheInsertAndAreReported) {
  PostDrawing d;
  d.state.set_version(dwg::DwgVersion::r2004);
  const std::int32_t block = d.add_defined_block("DOOR", kDoorHeader, kDoorBlock);
  const std::int32_t insert = d.add_read(open_insert(0x40));
  // Keyed by the insert's entity index cast to uint64_t, like insert_handles.
  d.context.references.fallback_candidates[static_cast<std::uint64_t>(insert)] = {kDoorHeader};
  d.run();

  EXPECT_EQ(d.entity(insert).insert()->block_index, block);
  const cad::Diagnostic* fallback = d.diagnostic("dwg_insert_handle_role_fallback");
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->count, 1);
  EXPECT_EQ(fallback->area, "INSERT");
  EXPECT_EQ(fallback->category, "Handle resolution gap");
  EXPECT_EQ(fallback->version, "R2004/AC1018");
}

// Candidates are taken in list order, and the first one that has a name decides. 0x50 is named
// GONE by add_header but maps to no block, so the first insert stays at -1 and kDoorHeader is
// never tried. 0x99 is named nowhere and is skipped, so kDoorBlock resolves the second insert.
// Lists in insert_handles raise no fallback diagnostic.
TEST(PostInserts, TheFirstNamedCandidateDecides) {
  PostDrawing d;
  const std::int32_t block = d.add_defined_block("DOOR", kDoorHeader, kDoorBlock);
  d.add_header("GONE", 0x50);  // a name without a block
  const std::int32_t unresolved = d.add_read(open_insert(0x40));
  const std::int32_t resolved = d.add_read(open_insert(0x41));
  auto& handles = d.context.references.insert_handles;
  handles[static_cast<std::uint64_t>(unresolved)] = {0x50, kDoorHeader};
  // An unnamed handle is passed over.
  handles[static_cast<std::uint64_t>(resolved)] = {0x99, kDoorBlock};
  d.run();

  EXPECT_EQ(d.entity(unresolved).insert()->block_index, -1);
  EXPECT_EQ(d.entity(resolved).insert()->block_index, block);
  EXPECT_EQ(d.diagnostic("dwg_insert_handle_role_fallback"), nullptr);
}

// ATTRIBs reach an insert either from its handle list or through entity_owners. 0x60 is listed by
// both first and second but is expected only on first, the earlier insert. Second gets 0x61 from
// both sources, 0x64 by owner alone and 0x65 from its list.
TEST(PostInserts, AttributesAttachOnceToTheFirstInsertInEntityOrder) {
  PostDrawing d;
  const std::int32_t block = d.add_defined_block("DOOR", kDoorHeader, kDoorBlock);
  const std::int32_t first = d.add_read(open_insert(0x40));
  const std::int32_t second = d.add_read(open_insert(0x41));
  // Already resolved: kept, and still given its attributes.
  cad::Entity preset = open_insert(0x42);
  // Index 7 lies past the single block, yet the expectations show a preset index is kept
  // unchanged.
  preset.insert()->block_index = 7;
  const std::int32_t third = d.add_read(std::move(preset));
  d.add_read(make_attrib("ROOM", "101", {1, 2, 0}, kLayer0, 0x60));
  d.add_owned(make_attrib("WIDTH", "90", {}, kLayer0, 0x61), 0x41);
  d.add_owned(make_attrib("DEPTH", "40", {}, kLayer0, 0x64), 0x41);
  d.add_owned(make_attrib("SILL", "10", {}, kLayer0, 0x65), 0x41);
  // Its tag is empty, and first is expected to hold ROOM alone, so this ATTRIB is left off.
  d.add_owned(make_attrib("", "no tag", {}, kLayer0, 0x62), 0x40);
  d.add_owned(make_attrib("NOTE", "x", {}, kLayer0, 0x63), 0x42);
  auto& handles = d.context.references.insert_handles;
  handles[static_cast<std::uint64_t>(first)] = {kDoorHeader, 0x60};
  // First and last attribute only, as R14 lists them.
  handles[static_cast<std::uint64_t>(second)] = {kDoorHeader, 0x60, 0x61, 0x65};
  handles[static_cast<std::uint64_t>(third)] = {kDoorHeader};
  d.run();

  // Renders each attached attribute as tag=value, in attachment order.
  const auto tags = [&d](std::int32_t insert) {
    std::vector<std::string> result;
    for (const cad::AttributeRef& a : d.entity(insert).insert()->attributes) {
      result.push_back(a.tag + "=" + a.value);
    }
    return result;
  };
  EXPECT_EQ(tags(first), std::vector<std::string>{"ROOM=101"});
  // Attached from the list (0x61) and by owner (0x64), in entity order.
  EXPECT_EQ(tags(second), (std::vector<std::string>{"WIDTH=90", "DEPTH=40", "SILL=10"}));
  EXPECT_EQ(tags(third), std::vector<std::string>{"NOTE=x"});
  EXPECT_EQ(d.entity(first).insert()->block_index, block);
  EXPECT_EQ(d.entity(third).insert()->block_index, 7);
  // entity_index is 3 because the three inserts are entities 0 to 2 and ROOM is the fourth entity
  // added; add_defined_block adds no entity. Its insertion point {1, 2, 0} carries through as y 2.
  const cad::AttributeRef& room = d.entity(first).insert()->attributes.front();
  EXPECT_EQ(room.handle, 0x60u);
  EXPECT_EQ(room.entity_index, 3);
  EXPECT_TRUE(room.visible);
  EXPECT_FLOAT_EQ(room.insertion.y, 2.0f);
}

// d.add, unlike add_read, puts nothing in entity_handles. So 0x60 in the insert's list finds no
// entity, and the attribute list stays empty.
TEST(PostInserts, AnAttribWithoutAnEntityHandleIsNeverAttached) {
  PostDrawing d;
  d.add_defined_block("DOOR", kDoorHeader, kDoorBlock);
  const std::int32_t insert = d.add_read(open_insert(0x40));
  d.add(make_attrib("ROOM", "101", {}, kLayer0, 0x60));
  d.context.references.insert_handles[static_cast<std::uint64_t>(insert)] = {kDoorHeader, 0x60};
  d.run();
  EXPECT_TRUE(d.entity(insert).insert()->attributes.empty());
}

}  // namespace
}  // namespace post_test
