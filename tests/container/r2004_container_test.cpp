#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dwg/container/r2004_container.h"
#include "dwg/container/r2004_layout.h"
#include "tests/support/r2004_test_image.h"

namespace dwg {
namespace {

using testsupport::Bytes;
using testsupport::R2004TestImage;
using testsupport::section_bytes;
using testsupport::set_u32;

DwgStatus decode(const Bytes& file, R2004Container& container, DwgSections& sections) {
  return container.decode_r2004(file.data(), file.size(), sections);
}

// Header, classes and object map, a gap, three object pages and a raw
// auxiliary section.
R2004TestImage typical_image() {
  R2004TestImage image;
  image.add_required_sections(50);
  image.add_gap(96);
  image.add_section("AcDb:AcDbObjects", section_bytes(300, 4), true, 128);
  image.add_section("AcDb:AcDsPrototype_1b", section_bytes(20, 5), false);
  return image;
}

TEST(R2004Container, DecodesASyntheticImage) {
  R2004TestImage image = typical_image();
  const Bytes file = image.build();
  R2004Container container;
  DwgSections sections;
  const DwgStatus status = decode(file, container, sections);
  ASSERT_EQ(status.code, 0) << status.message;

  EXPECT_STREQ(container.file_header().header_id.data(), "AcFssFcAJMB");
  EXPECT_EQ(sections.header_vars, section_bytes(40, 1));
  EXPECT_EQ(sections.classes, section_bytes(40, 2));
  EXPECT_EQ(sections.object_map, section_bytes(50, 3));
  EXPECT_EQ(sections.object_map_page_size, 0x7400u);
  EXPECT_EQ(sections.object_data, section_bytes(300, 4));
  ASSERT_EQ(sections.data_regions.size(), 3u);
  EXPECT_EQ(sections.data_regions[2].offset, 256u);
  EXPECT_EQ(sections.data_regions[2].length, 44u);
  EXPECT_EQ(sections.object_data_base, image.page_offsets[4]);  // after the gap
  ASSERT_EQ(sections.aux_sections.size(), 1u);
  EXPECT_EQ(sections.aux_sections[0].name, "AcDb:AcDsPrototype_1b");
  EXPECT_EQ(sections.aux_sections[0].bytes, section_bytes(20, 5));

  // The gap takes its place in the file: every page lies where it was put.
  ASSERT_GE(container.page_map().size(), image.pages.size());
  for (std::size_t i = 0; i < image.pages.size(); ++i) {
    EXPECT_EQ(container.page_map()[i].page_number, image.pages[i].number);
    EXPECT_EQ(container.page_map()[i].file_offset, image.page_offsets[i]) << i;
  }
  EXPECT_EQ(container.page_map().back().file_offset, image.page_map_offset);
}

TEST(R2004Container, PageAboveTheHighestNumberDoesNotAdvanceTheOffset) {
  R2004TestImage image;
  image.add_required_sections();
  image.max_page_number = 1;
  const Bytes file = image.build();
  R2004Container container;
  ASSERT_TRUE(container.read_r2004_file_header(file.data(), file.size()).ok());
  ASSERT_TRUE(container.read_page_map(file.data(), file.size()).ok());
  ASSERT_GE(container.page_map().size(), 3u);
  EXPECT_EQ(container.page_map()[1].file_offset, image.page_offsets[1]);
  EXPECT_EQ(container.page_map()[2].file_offset, container.page_map()[1].file_offset);
}

// A page map that claims any size and expands to a megabyte of entries
// still lists no more pages than fit in the file.
TEST(R2004Container, PageMapListsNoMorePagesThanTheFileHolds) {
  R2004TestImage image = typical_image();
  Bytes file = image.build();
  file.resize(image.page_map_offset + 20);
  // A literal entry {page 1, size 0}, then one match repeating it about a
  // megabyte long: each zero byte adds 255 to its length.
  const Bytes entry = {0x05, 1, 0, 0, 0, 0, 0, 0, 0, 0x20};
  const std::size_t stream_start = file.size();
  file.insert(file.end(), entry.begin(), entry.end());
  file.insert(file.end(), 4000, 0x00);
  file.insert(file.end(), {0xFF, 0x1C, 0x00});
  set_u32(file, image.page_map_offset + 4, 0xFFFFFFFF);
  set_u32(file, image.page_map_offset + 8, static_cast<std::uint32_t>(file.size() - stream_start));
  R2004Container container;
  ASSERT_TRUE(container.read_r2004_file_header(file.data(), file.size()).ok());
  ASSERT_TRUE(container.read_page_map(file.data(), file.size()).ok());
  ASSERT_FALSE(container.page_map().empty());
  EXPECT_LE(container.page_map().size(), file.size() / 32);
  EXPECT_EQ(container.page_map().back().page_number, 1);
}

TEST(R2004Container, StructuralFaultsFailWithEmptySections) {
  const struct {
    const char* what;
    std::function<void(R2004TestImage&)> change_image;
    std::function<void(Bytes&, const R2004TestImage&)> change_file;
    int code;
    const char* message;
  } cases[] = {
      {"file below 236 bytes", nullptr, [](Bytes& f, const R2004TestImage&) { f.resize(235); }, 6,
       "DWG data too small for R2004 header"},
      {"header size 109", [](R2004TestImage& i) { i.header_size = 109; }, nullptr, 6,
       "DWG section-page header metadata failed boundary validation"},
      {"100000 sections", [](R2004TestImage& i) { i.numsections = 100000; }, nullptr, 6,
       "DWG section-page header metadata failed boundary validation"},
      {"99999 sections", [](R2004TestImage& i) { i.numsections = 99999; }, nullptr, 0, ""},
      {"page map tag", nullptr,
       [](Bytes& f, const R2004TestImage& i) { set_u32(f, i.page_map_offset, 0x41630E3C); }, 6,
       "Invalid section page map tag"},
      {"page map size 0", nullptr,
       [](Bytes& f, const R2004TestImage& i) { set_u32(f, i.page_map_offset + 4, 0); }, 6,
       "Invalid page map sizes"},
      {"page map data beyond the file", nullptr,
       [](Bytes& f, const R2004TestImage& i) { set_u32(f, i.page_map_offset + 8, 0xFFFFFF00); }, 6,
       "Page map data extends beyond file"},
      {"no data page for the fallback",
       [](R2004TestImage& i) {
         i.pages.clear();
         i.descriptors.clear();
         i.section_info_missing = true;
       },
       nullptr, 10, "Fallback: no sections found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2004TestImage image = typical_image();
    if (c.change_image) c.change_image(image);
    Bytes file = image.build();
    if (c.change_file) c.change_file(file, image);
    R2004Container container;
    DwgSections sections;
    sections.object_data = {1, 2, 3};
    const DwgStatus status = decode(file, container, sections);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.message, c.message);
    if (c.code != 0) {
      EXPECT_TRUE(sections.object_data.empty());
      EXPECT_TRUE(sections.header_vars.empty());
    }
  }
}

// Without a section-info page: the header (section 1), the classes (3) and
// an object map (4) of three pages, numbered 4, 5 and 6, at 0, 16 and 32.
R2004TestImage image_for_the_scan() {
  R2004TestImage image;
  image.add_section("AcDb:Header", section_bytes(40, 1));
  image.add_section("AcDb:AuxHeader", section_bytes(30, 2));
  image.add_section("AcDb:Classes", section_bytes(40, 3));
  image.add_section("AcDb:Handles", section_bytes(48, 4), true, 16);
  image.section_info_missing = true;
  return image;
}

std::vector<std::int32_t> page_numbers(const SectionDescriptor& desc) {
  std::vector<std::int32_t> numbers;
  for (const SectionPage& page : desc.pages) numbers.push_back(page.page_number);
  return numbers;
}

std::vector<std::uint64_t> start_offsets(const SectionDescriptor& desc) {
  std::vector<std::uint64_t> starts;
  for (const SectionPage& page : desc.pages) starts.push_back(page.start_offset);
  return starts;
}

// Without a section-info page the data pages named by the page map give the
// sections, listed by section number whatever their order in the file, and
// each section's pages by their start offset, as the section info lists
// them: the object map joins its pages in that order. The sections that are
// read have the same numbers in every drawing (header 1, classes 3, object
// map 4, objects 7), which gives them their names back.
TEST(R2004Container, FallbackRebuildsDescriptorsInSectionOrder) {
  R2004TestImage image = image_for_the_scan();
  image.add_section("AcDb:Template", section_bytes(8, 5));
  image.add_section("AcDb:ObjFreeSpace", section_bytes(8, 6));
  image.add_section("AcDb:AcDbObjects", section_bytes(300, 7), true, 128);
  std::reverse(image.pages.begin(), image.pages.end());
  const Bytes file = image.build();
  R2004Container container;
  DwgSections sections;
  ASSERT_EQ(decode(file, container, sections).code, 0);

  const std::vector<std::string> names = {"AcDb:Header",     "Section_2", "AcDb:Classes",
                                          "AcDb:Handles",    "Section_5", "Section_6",
                                          "AcDb:AcDbObjects"};
  ASSERT_EQ(container.section_descriptors().size(), names.size());
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    const SectionDescriptor& desc = container.section_descriptors()[i];
    EXPECT_EQ(desc.section_id, i + 1);
    EXPECT_EQ(std::string(desc.name.data()), names[i]);
    EXPECT_EQ(desc.compression, 2u);
  }
  const SectionDescriptor& map = container.section_descriptors()[3];
  EXPECT_EQ(page_numbers(map), (std::vector<std::int32_t>{4, 5, 6}));
  EXPECT_EQ(start_offsets(map), (std::vector<std::uint64_t>{0, 16, 32}));
  const SectionDescriptor& objects = container.section_descriptors()[6];
  EXPECT_EQ(page_numbers(objects), (std::vector<std::int32_t>{9, 10, 11}));
  EXPECT_EQ(start_offsets(objects), (std::vector<std::uint64_t>{0, 128, 256}));

  // Sizes are not known: sections may run on in zeros.
  const auto starts_with = [](const Bytes& bytes, const Bytes& prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
  };
  EXPECT_TRUE(starts_with(sections.header_vars, section_bytes(40, 1)));
  EXPECT_TRUE(starts_with(sections.classes, section_bytes(40, 3)));
  EXPECT_EQ(sections.object_map, section_bytes(48, 4));
  EXPECT_TRUE(starts_with(sections.object_data, section_bytes(300, 7)));
}

// The scan lists a page once, under the number of the entry that gives it
// its room in the file, and one page for each place in a section.
TEST(R2004Container, FallbackListsEachPageOnce) {
  const struct {
    const char* what;
    std::function<void(R2004TestImage&)> change;
  } cases[] = {
      {"also named by an entry of no size",
       [](R2004TestImage& i) {
         i.pages[3].alias = 90;
         i.max_page_number = 100;
       }},
      // It takes no room: the page after it starts where it does.
      {"also named by an entry above the highest number",
       [](R2004TestImage& i) {
         i.pages[3].alias = 90;
         i.pages[3].alias_size = 64;
         i.max_page_number = 89;
       }},
      {"a later page at the same place in its section",
       [](R2004TestImage& i) {
         testsupport::TestPage stale = i.pages[3];
         stale.number = 7;
         stale.stored = testsupport::compress_literal(section_bytes(16, 9));
         i.pages.push_back(stale);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2004TestImage image = image_for_the_scan();
    c.change(image);
    const Bytes file = image.build();
    R2004Container container;
    DwgSections sections;
    ASSERT_EQ(decode(file, container, sections).code, 0);
    ASSERT_EQ(container.section_descriptors().size(), 4u);
    EXPECT_EQ(page_numbers(container.section_descriptors()[3]),
              (std::vector<std::int32_t>{4, 5, 6}));
    EXPECT_EQ(sections.object_map, section_bytes(48, 4));
  }
}

TEST(R2004Container, DescriptorListBounds) {
  {
    SCOPED_TRACE("at most 200 descriptors");
    R2004TestImage image = typical_image();
    image.descriptors.resize(250);
    image.num_desc_override = 250;
    const Bytes file = image.build();
    R2004Container container;
    DwgSections sections;
    ASSERT_EQ(decode(file, container, sections).code, 0);
    EXPECT_EQ(container.section_descriptors().size(), 200u);
  }
  {
    // The page records of a descriptor with too many pages cannot be
    // skipped: reading stops there.
    SCOPED_TRACE("too many pages");
    R2004TestImage image = typical_image();
    testsupport::TestDescriptor huge;
    huge.name = "AcDb:Huge";
    huge.page_count = 100001;
    image.descriptors.insert(image.descriptors.begin() + 2, huge);
    const Bytes file = image.build();
    R2004Container container;
    DwgSections sections;
    ASSERT_EQ(decode(file, container, sections).code, 0);
    ASSERT_EQ(container.section_descriptors().size(), 2u);
    EXPECT_STREQ(container.section_descriptors()[1].name.data(), "AcDb:Classes");
    EXPECT_TRUE(sections.object_map.empty());
  }
  {
    SCOPED_TRACE("page records cut short by the end of the payload");
    R2004TestImage image = typical_image();
    image.descriptors.back().page_count = 3;
    const Bytes file = image.build();
    R2004Container container;
    DwgSections sections;
    ASSERT_EQ(decode(file, container, sections).code, 0);
    ASSERT_EQ(container.section_descriptors().size(), image.descriptors.size());
    EXPECT_EQ(container.section_descriptors().back().pages.size(), 1u);
  }
}

}  // namespace
}  // namespace dwg
