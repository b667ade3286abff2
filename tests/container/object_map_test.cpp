/*
 * Tests the object-map reader in two parts. The first part covers the unsigned and signed
 * modular-char decoders. The second covers parse_object_map with collect_handle_candidates, which
 * turn a map of sized sections of handle/offset pairs into a handle-to-offset store and per-handle
 * candidate offsets. Each map test writes its bytes with MapWriter, runs the local parse helper on
 * sections from sections_with_data, and checks handle_offsets, handle_candidates and
 * object_map_reading. The helper always parses before it collects candidates.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "dwg/container/object_map.h"
#include "tests/support/object_map_writer.h"

namespace dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::MapWriter;

// Each byte gives 7 value bits, low group first, and bit 7 asks for another byte: {0x81, 0x01} is
// 1 + (1 << 7) = 0x81 over two bytes. Empty input gives 0 and leaves pos at 0.
TEST(ModularChar, UnsignedForms) {
  const struct {
    Bytes bytes;
    std::uint32_t value;
    // How far pos moves from 0. A last byte with bit 7 set still counts when input runs out. The
    // overlong case stops at its 0x00 and leaves 0x7F unread. Reading stops after eight bytes even
    // when the eighth asks for more.
    std::size_t consumed;
  } cases[] = {
      {{}, 0, 0},
      {{0x05}, 5, 1},
      {{0x81, 0x01}, 0x81, 2},
      {{0x80, 0x80, 0x80, 0x80, 0x01}, 1u << 28, 5},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFF, 5},
      {{0x81}, 1, 1},                                                         // cut short
      {{0x80, 0x80, 0x80, 0x80, 0x81, 0x80, 0x00, 0x7F}, 1u << 28, 7},        // overlong tail
      {{0x80, 0x80, 0x80, 0x80, 0x81, 0x80, 0x80, 0x80, 0x80}, 1u << 28, 8},  // at most eight
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    // pos is passed by reference and advanced past the bytes read.
    EXPECT_EQ(read_modular_char(c.bytes.data(), c.bytes.size(), pos), c.value);
    EXPECT_EQ(pos, c.consumed);
  }
}

// In the signed form the byte without bit 7 ends the value: its bit 6 is the sign and its low 6
// bits the top group. So {0x81, 0x41} is -(1 + (1 << 7)) = -129, while {0x81, 0x01} is +129.
TEST(ModularChar, SignedForms) {
  const struct {
    Bytes bytes;
    std::int64_t value;
    // In the 0xC1 case the expected value is only 1 << 28, so a 0x40 bit in a byte with bit 7 set
    // is not read as a sign. An input cut short inside the value reads as positive.
    std::size_t consumed;
  } cases[] = {
      {{}, 0, 0},
      {{0x01}, 1, 1},
      {{0x41}, -1, 1},
      {{0x81, 0x41}, -129, 2},
      {{0x81, 0x01}, 129, 2},
      {{0x80, 0x80, 0x80, 0x80, 0x41}, -(std::int64_t{1} << 28), 5},
      {{0x80, 0x80, 0x80, 0x80, 0x0F}, std::int64_t{0xF} << 28, 5},
      {{0x80, 0x80, 0x80, 0x80, 0xC1, 0x00}, std::int64_t{1} << 28, 6},  // bit 7 set: positive
      {{0x81, 0x80}, 1, 2},                                              // cut short: positive
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(read_signed_modular_char(c.bytes.data(), c.bytes.size(), pos), c.value);
    EXPECT_EQ(pos, c.consumed);
  }
}

// Sections whose object data can hold `bytes` / 4 objects.
DwgSections sections_with_data(std::size_t bytes = 4096) {
  // The zero-filled object data's length sets the entry limit tested below; the R2007 test writes
  // marker bytes into it.
  DwgSections sections;
  sections.object_data.assign(bytes, 0);
  return sections;
}

// Reads the map and, unless they are still there, collects its candidates,
// as recovery does on first use.
DwgStatus parse(DwgVersion version, DwgSections& sections, const Bytes& map) {
  // Overwrites any earlier map, so one sections object can be parsed twice, as the R2007 test
  // does.
  sections.object_map = map;
  const DwgStatus status = parse_object_map(version, sections);
  if (!sections.handle_candidates) {
    sections.handle_candidates = collect_handle_candidates(version, sections);
  }
  return status;
}

std::vector<std::uint64_t> candidates(const DwgSections& sections, std::uint64_t handle) {
  // Dereferences the optional without a check, so call it only after parse.
  return sections.handle_candidates->of(handle);
}

std::vector<HandleOffset> entries(const DwgSections& sections) {
  // Copies the store into a vector so its whole contents compare against an expected list in
  // handle order.
  return {sections.handle_offsets.begin(), sections.handle_offsets.end()};
}

// Every case starts from a stale offset and candidate, which a read map
// replaces.
TEST(ObjectMap, OffsetsAndCandidatesOfTheMapsPairs) {
  using Offsets = std::vector<HandleOffset>;  // sorted by handle
  using Candidates = std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>>;
  // Seeded as handle 99 at offset 2 before every case; a case that still shows it proves the store
  // was not replaced.
  constexpr std::uint64_t kStale = 99;
  const struct {
    const char* what;
    DwgVersion version;
    std::uint64_t object_data_base;
    Bytes map;
    // 0 means the map was read. The empty map gives 10 and keeps the stale offset and candidate.
    int code;
    const char* message;
    Offsets offsets;
    // Only listed handles are looked up. For R2000 with base 1000, pairs {1, 1500} and {2, 20} sum
    // to handle 1 at 1500 and handle 3 at 1520. These are stored as 500 and 520 after the base is
    // subtracted, while candidates hold both the absolute and the relative offset.
    Candidates candidates;
  } cases[] = {
      {"an empty map is an error and changes nothing",
       DwgVersion::r2000,
       0,
       {},
       10,
       "No object map data",
       {{kStale, 2}},
       {{kStale, {2}}}},
      {"a first size word of zero gives no entries",
       DwgVersion::r2000,
       0,
       MapWriter().end().bytes,
       0,
       "",
       {},
       {{kStale, {}}}},
      {"R2000 offsets are relative to the object data",
       DwgVersion::r2000,
       1000,
       MapWriter().section({{1, 1500}, {2, 20}}).end().bytes,
       0,
       "",
       {{1, 500}, {3, 520}},
       {{1, {1500, 500}}, {3, {1520, 520}}}},
      {"an offset below the base stays as read",
       DwgVersion::r2000,
       1000,
       MapWriter().section({{4, 300}}).end().bytes,
       0,
       "",
       {{4, 300}},
       {{4, {300}}}},
      // Handle and offset restart per section; running over all sections,
      // the last pair is handle 13 at offset 310.
      {"sections restart while running sums give candidates",
       DwgVersion::r2004,
       0,
       MapWriter().section({{5, 100}, {1, 10}}).section({{7, 200}}).end().bytes,
       0,
       "",
       {{5, 100}, {6, 110}, {7, 200}},
       {{5, {100}}, {6, {110}}, {7, {200, 310}}, {13, {200, 310}}}},
      {"handle zero has an offset but no candidates",
       DwgVersion::r2000,
       0,
       MapWriter().section({{0, 40}}).end().bytes,
       0,
       "",
       {{0, 40}},
       {{0, {}}}},
      {"negative offsets give no candidates",
       DwgVersion::r2004,
       0,
       MapWriter().section({{2, -8}}).end().bytes,
       0,
       "",
       {{2, static_cast<std::uint64_t>(-8)}},
       {{2, {}}}},
      {"a later pair of the same handle overwrites",
       DwgVersion::r2000,
       0,
       MapWriter().section({{4, 40}}).section({{4, 80}}).end().bytes,
       0,
       "",
       {{4, 80}},
       {{4, {40, 80, 120}}, {8, {80, 120}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DwgSections sections = sections_with_data();
    sections.object_data_base = c.object_data_base;
    // Both stores start stale so each case shows whether the read replaced them.
    sections.handle_offsets = HandleOffsets({{kStale, 2}});
    sections.handle_candidates = HandleCandidates({{kStale, 2, 2}}, 0, false);
    const DwgStatus status = parse(c.version, sections, c.map);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(entries(sections), c.offsets);
    // The handle is streamed into the failure message so a mismatch names it.
    for (const auto& [handle, expected] : c.candidates) {
      EXPECT_EQ(candidates(sections, handle), expected) << handle;
    }
  }
}

// Under R2007, with bytes 0xCA 0x0D at object_data offset 8, the read offset 40 gains candidates
// 48 and 52 (40 + 8 and 40 + 12). The second parse of the same sections must not keep them.
TEST(ObjectMap, R2007MarkerAddsShiftedCandidates) {
  DwgSections sections = sections_with_data(16);
  sections.object_data[8] = 0xCA;
  sections.object_data[9] = 0x0D;
  ASSERT_EQ(parse(DwgVersion::r2007, sections, MapWriter().section({{3, 40}}).end().bytes).code, 0);
  EXPECT_EQ(candidates(sections, 3), (std::vector<std::uint64_t>{40, 48, 52}));
  // The same data under R2004: no shifted candidates.
  ASSERT_EQ(parse(DwgVersion::r2004, sections, MapWriter().section({{3, 40}}).end().bytes).code, 0);
  EXPECT_EQ(candidates(sections, 3), (std::vector<std::uint64_t>{40}));
}

TEST(ObjectMap, SectionBoundDependsOnTheVersion) {
  // Builds 1019 pairs of 0x01 0x01, each stepping handle and offset by one, plus one tail byte:
  // 2039 bytes. The size word 2041 is the body's length plus 2.
  Bytes body;
  for (int i = 0; i < 2039; i += 2) {
    body.push_back(1);
    body.push_back(1);
  }
  body.resize(2039, 0);  // 2041 - 2: an odd tail byte
  const Bytes map = MapWriter().raw_section(2041, body).end().bytes;
  DwgSections sections = sections_with_data();
  ASSERT_EQ(parse(DwgVersion::r2010, sections, map).code, 0);
  // R2010 drops the whole section at size 2041 yet still returns code 0. R2007 accepts it and
  // reads the 1019 whole pairs.
  EXPECT_TRUE(sections.handle_offsets.empty()) << "2041 is above the bound";
  ASSERT_EQ(parse(DwgVersion::r2007, sections, map).code, 0);
  EXPECT_EQ(sections.handle_offsets.size(), 1019u);
}

TEST(ObjectMap, TinySectionsAreSkippedAndReadingGoesOn) {
  for (const std::uint16_t tiny : {std::uint16_t{1}, std::uint16_t{2}}) {
    MapWriter writer;
    // A size of 1 or 2 claims no pairs: the next size word follows 2 bytes
    // after the section's end.
    writer.bytes.assign(tiny + 2, 0xEE);
    // The size word is read high byte first, so 0x00 then tiny gives a size of 1 or 2. The 0xEE
    // bytes after it must not turn up as pairs.
    writer.bytes[0] = 0x00;
    writer.bytes[1] = static_cast<std::uint8_t>(tiny);
    writer.section({{9, 90}}).end();
    DwgSections sections = sections_with_data();
    ASSERT_EQ(parse(DwgVersion::r2000, sections, writer.bytes).code, 0);
    EXPECT_EQ(entries(sections), (std::vector<HandleOffset>{{9, 90}})) << tiny;
  }
}

// The second section is cut 4 bytes before its end, so its size word claims bytes the map lacks.
// All its pairs are dropped and the first section's pair stays. Status is still 0; only
// ended_early reports the loss.
TEST(ObjectMap, SectionRunningPastTheMapStopsButKeepsEarlierPairs) {
  Bytes map = MapWriter().section({{1, 10}}).bytes;
  const Bytes second = MapWriter().section({{1, 20}, {1, 20}}).bytes;
  map.insert(map.end(), second.begin(), second.end() - 4);  // cut inside its pairs
  DwgSections sections = sections_with_data();
  ASSERT_EQ(parse(DwgVersion::r2000, sections, map).code, 0);
  EXPECT_EQ(entries(sections), (std::vector<HandleOffset>{{1, 10}}));
  EXPECT_TRUE(sections.object_map_reading.ended_early);
}

// A map is whole when the last section it holds is empty; one that stops
// before that has lost what follows.
TEST(ObjectMap, AMapStoppingBeforeItsEmptySectionEndedEarly) {
  // Two pairs of handle step 1 and offset 10 give handles 1 and 2, and every case keeps exactly
  // these two entries.
  const Bytes pairs = MapWriter().section({{1, 10}, {1, 10}}).bytes;
  const auto followed_by = [&](const Bytes& tail) {
    Bytes map = pairs;
    map.insert(map.end(), tail.begin(), tail.end());
    return map;
  };
  // A section whose size word is 2 and which holds no pairs: the empty last section that marks a
  // whole map.
  const Bytes empty_section = MapWriter().raw_section(2, {}).bytes;
  Bytes junk_after_empty = empty_section;
  // The size word 0x3C01 is the one the bound case uses. Bytes after the empty section are ignored
  // without marking the map cut.
  junk_after_empty.insert(junk_after_empty.end(), {0x3C, 0x01, 1, 1});
  Bytes zero_size_before_pairs = {0, 0};
  const Bytes more_pairs = MapWriter().section({{1, 10}}).end().bytes;
  // A zero size word followed by a whole further section. Reading stops at the zero and the later
  // pair is not added. The map counts as ended early, unlike a zero word at the very end or one
  // followed only by its check value.
  zero_size_before_pairs.insert(zero_size_before_pairs.end(), more_pairs.begin(), more_pairs.end());
  const struct {
    const char* what;
    Bytes map;
    bool ended_early;
  } cases[] = {
      {"an empty section at the end", followed_by(empty_section), false},
      {"a size word of 0", followed_by({0, 0}), false},
      {"a size word of 0 and its check value", followed_by({0, 0, 0x5A, 0xA5}), false},
      {"a size word of 0 before more of the map", followed_by(zero_size_before_pairs), true},
      {"junk after the empty section", followed_by(junk_after_empty), false},
      {"no empty section at the end", pairs, true},
      {"a section size above the bound", followed_by({0x3C, 0x01, 1, 1}), true},
      {"a section running past the map", followed_by({0x00, 0x40, 1, 1}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DwgSections sections = sections_with_data();
    // ended_early is only a flag on object_map_reading; none of these maps is an error.
    ASSERT_EQ(parse(DwgVersion::r2013, sections, c.map).code, 0);
    EXPECT_EQ(sections.handle_offsets.size(), 2u) << "the pairs before stay";
    EXPECT_EQ(sections.object_map_reading.ended_early, c.ended_early);
  }
}

// No more entries are read, and no more candidates collected, than the
// object data holds objects of 4 bytes; the bytes left are counted.
TEST(ObjectMap, EntriesBeyondWhatTheDataCanHoldAreCutAndCounted) {
  // Gives 1500 pairs of {1, 1} in three sections, two bytes per pair, against 400 bytes of object
  // data, room for 100 objects of 4 bytes.
  std::vector<std::pair<std::uint64_t, std::int64_t>> pairs;
  while (pairs.size() < 500) pairs.push_back({1, 1});
  MapWriter writer;
  for (int i = 0; i < 3; ++i) writer.section(pairs);
  writer.end();
  DwgSections sections = sections_with_data(400);
  ASSERT_EQ(parse(DwgVersion::r2004, sections, writer.bytes).code, 0);
  EXPECT_EQ(sections.handle_offsets.size(), 100u);
  // Reading stops at the 101st pair, 2 + 100 * 2 bytes into the map.
  EXPECT_EQ(sections.object_map_reading.bytes_cut, writer.bytes.size() - 202);
  EXPECT_FALSE(sections.object_map_reading.ended_early);
  EXPECT_LE(sections.handle_candidates->size(), 100u);
  // Handles and offsets both step by one from 1, so handle 100 sits at offset 100, and handle 101,
  // the first cut pair, has no candidates.
  EXPECT_EQ(candidates(sections, 100), std::vector<std::uint64_t>{100});
  EXPECT_TRUE(candidates(sections, 101).empty());
}

TEST(ObjectMap, RepeatedHandleKeepsABoundedCandidateList) {
  // A hostile map: one handle with a new offset in every pair.
  std::vector<std::pair<std::uint64_t, std::int64_t>> pairs = {{1, 1}};
  while (pairs.size() < 600) pairs.push_back({0, 1});
  MapWriter writer;
  for (int i = 0; i < 200; ++i) writer.section(pairs);
  writer.end();
  DwgSections sections = sections_with_data();
  ASSERT_EQ(parse(DwgVersion::r2000, sections, writer.bytes).code, 0);
  EXPECT_EQ(sections.handle_offsets.size(), 1u);
  EXPECT_LE(candidates(sections, 1).size(), 64u);
  EXPECT_FALSE(candidates(sections, 1).empty());
}

}  // namespace
}  // namespace dwg
