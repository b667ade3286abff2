/*
 * Tests that build synthetic R2004 images with R2004TestImage and decode them, mostly through
 * DwgContainerReader, checking how section descriptors are turned into header variables, classes,
 * object map, object data with its regions, and auxiliary sections. decode_all keeps the reader's
 * diagnostics, so tests can read the counted losses, such as repeated or over-budget pages, by
 * code. The later tests compare the total bytes held against r2004_output_bound and
 * section_byte_budget for the built file's size. The last test calls assemble_section directly on
 * a hand-built R2004SectionBuild whose pages_by_number map must be filled from the container's
 * page map first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dwg/container/container_reader.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2004_codecs.h"
#include "dwg/container/r2004_container.h"
#include "dwg/container/r2004_sections.h"
#include "tests/support/r2004_test_image.h"

namespace dwg {
namespace {

using testsupport::Bytes;
using testsupport::R2004TestImage;
using testsupport::section_bytes;

// Takes the first n bytes; n must not exceed bytes.size().
Bytes prefix(const Bytes& bytes, std::size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

// Returns a followed by b, leaving both inputs unchanged.
Bytes concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Holds the decoded sections together with the diagnostics the reader gathered while decoding
// them.
struct R2004Decoded {
  DwgSections sections;
  std::vector<cad::Diagnostic> diagnostics;

  // The count of the diagnostic with `code`, 0 when there is none.
  std::int32_t count_of(const char* code) const {
    // Returns the count of the first diagnostic whose code matches, so a duplicated code reports
    // only its first entry.
    for (const cad::Diagnostic& d : diagnostics) {
      if (d.code == code) return d.count;
    }
    return 0;
  }
};

// The status check is an EXPECT rather than an ASSERT, so a failed decode marks the test failed
// but still returns whatever was decoded.
R2004Decoded decode_all(R2004TestImage& image) {
  const Bytes file = image.build();
  DwgContainerReader reader(DwgVersion::r2010);
  R2004Decoded decoded;
  const DwgStatus status = reader.decode(file.data(), file.size(), decoded.sections);
  EXPECT_EQ(status.code, 0) << status.message;
  // Diagnostics are copied only after decode has returned, so they cover the whole decode.
  decoded.diagnostics = reader.diagnostics;
  return decoded;
}

DwgSections decode(R2004TestImage& image) {
  // Moves the sections out of the temporary result and drops its diagnostics.
  return std::move(decode_all(image).sections);
}

TEST(R2004Sections, RolesByName) {
  R2004TestImage image;
  image.add_section("AcDb:Header", section_bytes(40, 1));
  image.add_section("AcDb:Classes", section_bytes(30, 2));
  // Pages of 128 bytes split these 200 bytes into two pages, 128 and 72, which gives the first two
  // object-data regions checked below.
  image.add_section("AcDb:AcDbObjects", section_bytes(200, 3), true, 128);
  image.add_section("AcDb:HeaderCopy", section_bytes(24, 4));  // a later header wins
  image.add_section("AcDb:ObjectMap", section_bytes(50, 5));
  // The lowercase name still becomes an auxiliary section, and it keeps the spelling it was given.
  image.add_section("acdb:acdsprototype_1b", section_bytes(20, 6));
  image.add_section("AcDb:Objects", section_bytes(60, 7));
  // A name with no role ends up in none of the fields checked below.
  image.add_section("AcDb:Unused", section_bytes(16, 8));
  const DwgSections sections = decode(image);

  EXPECT_EQ(sections.header_vars, section_bytes(24, 4));
  EXPECT_EQ(sections.classes, section_bytes(30, 2));
  EXPECT_EQ(sections.object_map, section_bytes(50, 5));
  EXPECT_EQ(sections.object_data, concat(section_bytes(200, 3), section_bytes(60, 7)));
  // The object-data base is the file offset of the first object-data page, the third page added.
  EXPECT_EQ(sections.object_data_base, image.page_offsets[2]);
  // Regions are offsets into the whole object data.
  ASSERT_EQ(sections.data_regions.size(), 3u);
  // Trace: the second page of AcDbObjects starts at 128 with 72 bytes, and AcDb:Objects follows at
  // 128 + 72 = 200 with its 60 bytes.
  EXPECT_EQ(sections.data_regions[1].offset, 128u);
  EXPECT_EQ(sections.data_regions[1].length, 72u);
  EXPECT_EQ(sections.data_regions[2].offset, 200u);
  EXPECT_EQ(sections.data_regions[2].length, 60u);
  ASSERT_EQ(sections.aux_sections.size(), 1u);
  EXPECT_EQ(sections.aux_sections[0].name, "acdb:acdsprototype_1b");
}

// When names leave roles open, descriptors 0 to 2 fill them and the rest
// become object data, but no descriptor takes a second role.
TEST(R2004Sections, RolesByOrderGiveEachDescriptorOneRole) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    int header;  // index of the expected content, -1 for none
    int classes;
    int object_map;
    std::vector<int> object_data;
  } cases[] = {
      {"all by order", {"S0", "S1", "S2", "S3", "S4"}, 0, 1, 2, {3, 4}},
      {"named object map stays out of the object data",
       {"S0", "S1", "S2", "S3", "AcDb:Handles"},
       0,
       1,
       4,
       {3}},
      {"named object data is added once", {"S0", "S1", "S2", "AcDb:AcDbObjects"}, 0, 1, 2, {3}},
      {"a named section keeps its own role", {"AcDb:Classes", "S1", "S2", "S3"}, -1, 0, 2, {3}},
      {"a replaced header and an auxiliary section stay out of the object data",
       {"AcDb:Header", "S1", "S2", "AcDb:HeaderCopy", "AcDb:AcDsPrototype_1b"},
       3,
       1,
       2,
       {}},
      {"fewer than three descriptors", {"S0", "AcDb:Header"}, 1, -1, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2004TestImage image;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      // Section i holds 32 + i bytes filled from 10 * i, so every index gives distinct,
      // recognisable content.
      image.add_section(c.names[i], section_bytes(32 + i, static_cast<std::uint8_t>(10 * i)));
    }
    const DwgSections sections = decode(image);
    // Rebuilds the bytes of a section index the same way, and returns empty bytes for -1.
    const auto expected = [](int index) {
      return index < 0 ? Bytes{} : section_bytes(32 + index, static_cast<std::uint8_t>(10 * index));
    };
    EXPECT_EQ(sections.header_vars, expected(c.header));
    EXPECT_EQ(sections.classes, expected(c.classes));
    EXPECT_EQ(sections.object_map, expected(c.object_map));
    Bytes object_data;
    for (int index : c.object_data) object_data = concat(object_data, expected(index));
    EXPECT_EQ(sections.object_data, object_data);
  }
}

TEST(R2004Sections, SectionSizes) {
  {
    SCOPED_TRACE("size 0 takes page count times page size");
    R2004TestImage image;
    // Three pages of 0x7400 bytes, so a declared size of 0 should yield 3 * 0x7400 = 0x15C00
    // bytes.
    const Bytes pages = section_bytes(3 * 0x7400, 1);
    image.add_section("AcDb:Header", pages);
    image.descriptors[0].size = 0;
    EXPECT_EQ(decode(image).header_vars, pages);
  }
  {
    SCOPED_TRACE("pages are cut at the declared size");
    R2004TestImage image;
    image.add_section("AcDb:Header", section_bytes(40, 1));
    image.add_section("AcDb:Classes", section_bytes(40, 2), false);
    // Declared sizes below the 40 bytes each page holds keep only prefixes of 10 and 12 bytes.
    image.descriptors[0].size = 10;
    image.descriptors[1].size = 12;
    const DwgSections sections = decode(image);
    EXPECT_EQ(sections.header_vars, prefix(section_bytes(40, 1), 10));
    EXPECT_EQ(sections.classes, prefix(section_bytes(40, 2), 12));
  }
  {
    SCOPED_TRACE("a total above 0x1F400000 is rejected");
    R2004TestImage image;
    image.add_section("AcDb:Header", section_bytes(40, 1));
    // One byte above the limit drops the whole header rather than cutting it.
    image.descriptors[0].size = 0x1F400001;
    EXPECT_TRUE(decode(image).header_vars.empty());
  }
}

TEST(R2004Sections, DamagedPagesAreSkipped) {
  R2004TestImage image;
  image.add_required_sections();
  image.add_section("AcDb:AcDbObjects", section_bytes(384, 4), true, 128);
  image.add_section("AcDb:AcDsPrototype_1b", section_bytes(64, 5), false, 32);
  image.descriptors[3].records[1].page_number = 99;  // not in the page map
  // Start offsets at the end of the address space must not wrap.
  image.descriptors[3].records[2].start_offset = ~std::uint64_t{0} - 8;
  image.descriptors[4].records[1].start_offset = ~std::uint64_t{0} - 8;
  const DwgSections sections = decode(image);

  const Bytes objects = section_bytes(384, 4);
  // Only the first 128-byte page is intact. The result may stop early or be zero-filled past it,
  // so any size from 128 to 384 passes as long as the tail is zero.
  ASSERT_LE(sections.object_data.size(), objects.size());
  ASSERT_GE(sections.object_data.size(), 128u);
  EXPECT_EQ(prefix(sections.object_data, 128), prefix(objects, 128));
  for (std::size_t i = 128; i < sections.object_data.size(); ++i) {
    EXPECT_EQ(sections.object_data[i], 0) << i;
  }
  // The damaged pages add no regions of their own.
  ASSERT_EQ(sections.data_regions.size(), 1u);
  ASSERT_EQ(sections.aux_sections.size(), 1u);
  // The auxiliary section keeps only its first 32-byte page, because its second page has an
  // out-of-range start offset.
  EXPECT_EQ(sections.aux_sections[0].bytes, prefix(section_bytes(64, 5), 32));
}

TEST(R2004Sections, ObjectMapIsCappedByItsDeclaredSize) {
  const struct {
    const char* what;
    std::uint64_t size;
    std::uint32_t page_size;
    std::size_t expected;
  } cases[] = {
      {"declared size 0", 0, 0x7400, 0},
      {"declared size below the pages", 70, 0x7400, 70},
      {"huge declared sizes", std::uint64_t{1} << 40, 0xFFFFFFFF, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2004TestImage image;
    // The object map is descriptor 2, holding section_bytes(100, 3).
    image.add_required_sections(100, 64);
    image.descriptors[2].size = c.size;
    image.descriptors[2].max_decompressed_size = c.page_size;
    const DwgSections sections = decode(image);
    // Trace: size 0 keeps nothing, 70 keeps 70 of the 100 bytes, and 2^40 with page size
    // 0xFFFFFFFF still yields only the 100 bytes the page holds.
    EXPECT_EQ(sections.object_map, prefix(section_bytes(100, 3), c.expected));
  }
}

// Four literal bytes, then one match whose length extension of `zeros` zero
// bytes makes the page decompress to about 255 bytes for each.
Bytes expanding_page(std::size_t zeros) {
  const std::uint8_t head[] = {0x01, 'A', 'B', 'C', 'D', 0x20};
  const std::uint8_t tail[] = {0x01, 0x00, 0x00, 0x11, 0x00, 0x00};
  // Head, then `zeros` zero bytes, then tail, with the zeros in the middle.
  Bytes stream(sizeof head + zeros + sizeof tail, 0);
  std::copy(std::begin(head), std::end(head), stream.begin());
  std::copy(std::begin(tail), std::end(tail), stream.end() - sizeof tail);
  return stream;
}

// Sums the bytes held by every section buffer, auxiliary ones included, for comparison against the
// bounds.
std::uint64_t held_bytes(const DwgSections& sections) {
  std::uint64_t total = sections.header_vars.size() + sections.classes.size() +
                        sections.object_map.size() + sections.object_data.size();
  for (const AuxSection& aux : sections.aux_sections) total += aux.bytes.size();
  return total;
}

// Declared sizes, start offsets and repeated pages never make the sections
// hold more than the file's pages can decompress to; what the bound cuts is
// counted: repeats are skipped, and a page that does not fit is lost whole.
TEST(R2004Sections, SectionsHoldNoMoreThanTheFileCanGive) {
  const struct {
    const char* what;
    std::function<void(R2004TestImage&)> change;
    std::int32_t repeated;
    std::int32_t over_budget;
  } cases[] = {
      {"a page placed far into a large section",
       [](R2004TestImage& i) {
         // A 16 MiB section whose only page sits 64 bytes before its end, so placing the page is
         // expected to exceed the budget once.
         i.descriptors[3].size = 1 << 24;
         i.descriptors[3].records[0].start_offset = (1 << 24) - 64;
       },
       0, 1},
      {"one page listed many times in the object map",
       [](R2004TestImage& i) {
         testsupport::TestDescriptor& map = i.descriptors[2];
         i.pages[2].stored = expanding_page(1000);
         map.size = std::uint64_t{1} << 40;
         map.max_decompressed_size = 0xFFFFFFFF;
         // One hundred records name the same page, so 99 of them are counted as repeats.
         map.records.assign(100, map.records[0]);
         map.page_count = 100;
       },
       99, 0},
      // 70 KB that expand 256 times, beyond what the sections of a sound
      // file of that size hold.
      {"a page expanding to 18 MB",
       [](R2004TestImage& i) {
         // About 70000 * 255 bytes, roughly 18 MB, decompressed from about 70 KB.
         i.pages[3].stored = expanding_page(70000);
         i.descriptors[3].compression = 2;
         i.descriptors[3].size = std::uint64_t{1} << 28;
         i.descriptors[3].max_decompressed_size = 0xFFFFFFFF;
       },
       0, 1},
      {"an object-map page expanding to 18 MB",
       [](R2004TestImage& i) {
         i.pages[2].stored = expanding_page(70000);
         i.descriptors[2].size = std::uint64_t{1} << 28;
         i.descriptors[2].max_decompressed_size = 0xFFFFFFFF;
       },
       0, 1},
      {"one page shared by several sections",
       [](R2004TestImage& i) {
         i.pages[3].stored = expanding_page(1000);
         i.descriptors[3].compression = 2;
         i.descriptors[3].size = 1 << 20;
         i.descriptors[3].max_decompressed_size = 1 << 20;
         // Appends four copies of descriptor 3 that all name its page, giving four repeats.
         i.descriptors.insert(i.descriptors.end(), 4, i.descriptors[3]);
       },
       4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2004TestImage image;
    image.add_required_sections(100);
    image.add_section("AcDb:AcDsPrototype_1b", section_bytes(40, 4), false);
    c.change(image);
    // The bounds are computed from the size of the built file.
    const std::size_t file_size = image.build().size();
    const R2004Decoded decoded = decode_all(image);
    const DwgSections& sections = decoded.sections;
    EXPECT_EQ(sections.header_vars, section_bytes(40, 1));
    EXPECT_LE(held_bytes(sections), r2004_output_bound(file_size));
    EXPECT_LE(held_bytes(sections), section_byte_budget(file_size));
    // count_of returns 0 when a diagnostic is absent, so the zero cases also pass when nothing was
    // reported.
    EXPECT_EQ(decoded.count_of("dwg_section_page_repeated"), c.repeated);
    EXPECT_EQ(decoded.count_of("dwg_section_page_over_budget"), c.over_budget);
  }
}

// A page that records name again is decompressed once; each byte it
// decompresses to is charged, also where it lands on bytes already built.
TEST(R2004Sections, RepeatedPagesAreDecompressedOnce) {
  R2004TestImage image;
  image.add_required_sections();
  testsupport::TestDescriptor& objects =
      image.add_section("AcDb:AcDbObjects", section_bytes(64, 4));
  // Fifty records for one page, so 50 - 1 = 49 of them are repeats.
  objects.records.assign(50, objects.records[0]);
  objects.page_count = 50;
  const Bytes file = image.build();
  R2004Container container;
  DwgSections sections;
  ASSERT_TRUE(container.decode_r2004(file.data(), file.size(), sections).ok());
  EXPECT_EQ(sections.object_data, section_bytes(64, 4));
  EXPECT_EQ(container.page_loss().repeated, 49u);

  constexpr std::uint64_t kBudget = 1 << 20;
  R2004SectionBuild context{file.size(), file.data(), sections, {}, 0, kBudget, {}, {}};
  // assemble_section looks pages up through this map. It points into container.page_map(), so the
  // container must outlive the context.
  for (const PageMapEntry& entry : container.page_map()) {
    context.pages_by_number.emplace(entry.page_number, &entry);
  }
  // Descriptor 3 is the AcDbObjects section added after the three required ones.
  const SectionDescriptor& built = container.section_descriptors().at(3);
  EXPECT_EQ(assemble_section(context, built, false), section_bytes(64, 4));
  // Trace: the budget starts at 1 << 20, and only the 64 bytes of the single decompression are
  // charged against it.
  EXPECT_EQ(kBudget - context.byte_budget, 64u);
  EXPECT_EQ(context.lost.repeated, 49u);
}

}  // namespace
}  // namespace dwg
