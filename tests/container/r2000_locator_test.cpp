/*
 * Tests DwgContainerReader::decode on R2000 and R14 images built by make_file. Locator records say
 * where the header (record 0), classes (1) and object map (2) lie. Object data is taken as the
 * bytes from the end of the classes to the start of the object map, with object_data_base set to
 * that file offset. Every rejected table must return code 6 and leave a filled DwgSections as it
 * was, while a success replaces the handle store. The last test checks the dispatch on other
 * versions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dwg/container/container_reader.h"

namespace dwg {
namespace {

struct Record {
  std::uint8_t number;
  std::uint32_t seeker;
  std::uint32_t size;
};

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  // Writes little-endian with no bounds check, so at + 4 must lie within bytes.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A file image of `size` bytes whose byte i is i mod 251 outside the header,
// with the given locator records.
std::vector<std::uint8_t> make_file(std::size_t size, const std::vector<Record>& records,
                                    std::uint32_t count_override = UINT32_MAX) {
  std::vector<std::uint8_t> file(size);
  // The mod 251 pattern makes a slice cut at a shifted offset fail its compare.
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(i % 251);
  const char tag[] = "AC1015";
  std::copy(tag, tag + 6, file.begin());
  // Record count as a u32 at 0x15. The UINT32_MAX default means records.size(), so that exact
  // count cannot be forced.
  put_u32(
      file, 0x15,
      count_override == UINT32_MAX ? static_cast<std::uint32_t>(records.size()) : count_override);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Records are 9 bytes from 0x19: a number byte, then seeker and size. With a forced count of
    // 64 the table ends at 0x19 + 64 * 9 = 601, past a 600-byte file.
    const std::size_t at = 0x19 + 9 * i;
    file[at] = records[i].number;
    put_u32(file, at + 1, records[i].seeker);
    put_u32(file, at + 5, records[i].size);
  }
  return file;
}

// Sections with content, to see that a failure leaves them alone.
DwgSections filled_sections() {
  DwgSections sections;
  // Sentinel values that a failed decode must leave in place.
  sections.header_vars = {1, 2, 3};
  sections.object_data_base = 77;
  sections.handle_offsets = HandleOffsets({{5, 9}});
  return sections;
}

DwgStatus decode(const std::vector<std::uint8_t>& file, DwgSections& sections,
                 DwgVersion version = DwgVersion::r2000) {
  DwgContainerReader reader(version);
  return reader.decode(file.data(), file.size(), sections);
}

// Header 400..420, classes 420..450, object map 600..640, so object data is 450..600: 150 bytes at
// base 450.
const std::vector<Record> kValid = {{0, 400, 20}, {1, 420, 30}, {2, 600, 40}};

TEST(R2000Locator, SplitsTheFileIntoItsSections) {
  const auto file = make_file(1000, kValid);
  DwgSections sections = filled_sections();
  const DwgStatus status = decode(file, sections);
  ASSERT_EQ(status.code, 0) << status.message;
  EXPECT_EQ(sections.header_vars,
            std::vector<std::uint8_t>(file.begin() + 400, file.begin() + 420));
  EXPECT_EQ(sections.classes, std::vector<std::uint8_t>(file.begin() + 420, file.begin() + 450));
  EXPECT_EQ(sections.object_map, std::vector<std::uint8_t>(file.begin() + 600, file.begin() + 640));
  EXPECT_EQ(sections.object_data,
            std::vector<std::uint8_t>(file.begin() + 450, file.begin() + 600));
  EXPECT_EQ(sections.object_data_base, 450u);
  // A single data region covers the whole object data, its offset counted from object_data rather
  // than the file.
  ASSERT_EQ(sections.data_regions.size(), 1u);
  EXPECT_EQ(sections.data_regions[0].offset, 0u);
  EXPECT_EQ(sections.data_regions[0].length, 150u);
  EXPECT_TRUE(sections.handle_offsets.empty()) << "the old store is replaced";
}

TEST(R2000Locator, R14UsesTheSameLocator) {
  const auto file = make_file(1000, kValid);
  DwgSections sections;
  EXPECT_EQ(decode(file, sections, DwgVersion::r14).code, 0);
  EXPECT_EQ(sections.object_data.size(), 150u);
}

// The second record numbered 1 replaces the first: classes become 500..510, so object data runs
// 510..600, 90 bytes.
TEST(R2000Locator, LaterRecordOfTheSameNumberWins) {
  const auto file = make_file(1000, {{0, 400, 20}, {1, 420, 30}, {1, 500, 10}, {2, 600, 40}});
  DwgSections sections;
  ASSERT_EQ(decode(file, sections).code, 0);
  EXPECT_EQ(sections.classes.size(), 10u);
  EXPECT_EQ(sections.object_data_base, 510u);
  EXPECT_EQ(sections.object_data.size(), 90u);
}

// Classes end at 450 where the map starts. The object data is empty but still gets one region of
// length 0.
TEST(R2000Locator, ObjectMapRightAfterClassesGivesEmptyObjectData) {
  const auto file = make_file(1000, {{0, 400, 20}, {1, 420, 30}, {2, 450, 40}});
  DwgSections sections;
  ASSERT_EQ(decode(file, sections).code, 0);
  EXPECT_TRUE(sections.object_data.empty());
  ASSERT_EQ(sections.data_regions.size(), 1u);
  EXPECT_EQ(sections.data_regions[0].length, 0u);
}

TEST(R2000Locator, SectionEndingExactlyAtTheFileEndIsAccepted) {
  // The map's 600 + 400 ends at 1000, the file size, and record 3 with seeker 1000 and size 0 is
  // also accepted.
  const auto file = make_file(1000, {{0, 400, 20}, {1, 420, 30}, {2, 600, 400}, {3, 1000, 0}});
  DwgSections sections;
  EXPECT_EQ(decode(file, sections).code, 0);
  EXPECT_EQ(sections.object_map.size(), 400u);
}

TEST(R2000Locator, RejectsBadTablesAndLeavesTheStoreAlone) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* message;
  } cases[] = {
      {"255 bytes", make_file(255, {}), "DWG data too small for R2000 sections"},
      {"count 0", make_file(1000, {}, 0), "R2000: invalid section locator table"},
      {"count 65", make_file(1000, kValid, 65), "R2000: invalid section locator table"},
      {"count beyond the file", make_file(600, kValid, 64), "R2000: invalid section locator table"},
      {"huge count", make_file(1000, kValid, 0xFFFFFFFF - 1),
       "R2000: invalid section locator table"},
      {"unused record beyond the file",
       make_file(1000, {{0, 400, 20}, {1, 420, 30}, {2, 600, 40}, {3, 1001, 0}}),
       "R2000: section outside file"},
      {"size past the end", make_file(1000, {{0, 400, 601}, {1, 420, 30}, {2, 600, 40}}),
       "R2000: section outside file"},
      {"seeker and size overflow 32 bits",
       make_file(1000, {{0, 400, 20}, {1, 420, 30}, {2, 600, 0xFFFFFFFF}}),
       "R2000: section outside file"},
      {"object map missing", make_file(1000, {{0, 400, 20}, {1, 420, 30}, {3, 600, 40}}),
       "R2000: required sections missing or unordered"},
      {"header missing", make_file(1000, {{1, 420, 30}, {2, 600, 40}}),
       "R2000: required sections missing or unordered"},
      {"object map inside the classes", make_file(1000, {{0, 400, 20}, {1, 420, 30}, {2, 449, 40}}),
       "R2000: required sections missing or unordered"},
  };
  for (const auto& c : cases) {
    DwgSections sections = filled_sections();
    const DwgStatus status = decode(c.file, sections);
    // Every case gives code 6. A count of 65 is refused, so at most 64 records are allowed. Record
    // 3 at 1001 is refused although no section uses it, and 400 + 601 = 1001 runs past the file.
    // 600 + 0xFFFFFFFF must not wrap into range. A map at 449 starts inside the classes, which end
    // at 450.
    EXPECT_EQ(status.code, 6) << c.name;
    EXPECT_EQ(status.message, c.message) << c.name;
    EXPECT_EQ(sections.header_vars, (std::vector<std::uint8_t>{1, 2, 3})) << c.name;
    EXPECT_EQ(sections.object_data_base, 77u) << c.name;
    EXPECT_EQ(sections.handle_offsets.size(), 1u) << c.name;
  }
}

TEST(DwgContainerReader, DispatchesOnlyKnownVersions) {
  const auto file = make_file(1000, kValid);
  // Too small for the R2007 container: a clean failure that keeps the sections.
  DwgSections sections = filled_sections();
  // A 1000-byte file is too small for the R2007 container: code 6, with the sentinels kept.
  DwgStatus status = decode(file, sections, DwgVersion::r2007);
  EXPECT_EQ(status.code, 6);
  EXPECT_EQ(status.message, "DWG data too small for R2007 container");
  EXPECT_EQ(sections.header_vars.size(), 3u);
  // Both the unknown value and the out-of-range value 8 give the same message; the sections are
  // not checked here.
  for (const auto version : {DwgVersion::unknown, static_cast<DwgVersion>(8)}) {
    status = decode(file, sections, version);
    EXPECT_EQ(status.code, 6);
    EXPECT_EQ(status.message, "Unknown DWG version");
  }
}

}  // namespace
}  // namespace dwg
