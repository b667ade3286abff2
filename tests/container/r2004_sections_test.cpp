#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dwg/container/container_reader.h"
#include "dwg/container/r2004_sections.h"
#include "tests/container/r2004_test_image.h"

namespace dwg {
namespace {

using testsupport::Bytes;
using testsupport::R2004TestImage;

Bytes content(std::size_t n, std::uint8_t seed) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
  return out;
}

Bytes prefix(const Bytes& bytes, std::size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

Bytes concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

DwgSections decode(R2004TestImage& image) {
  const Bytes file = image.build();
  DwgContainerReader reader(DwgVersion::r2010);
  DwgSections sections;
  DwgStatus status;
  reader.decode(status, file.data(), file.size(), sections);
  EXPECT_EQ(status.code, 0) << status.message;
  return sections;
}

TEST(R2004Sections, RolesByName) {
  R2004TestImage image;
  image.add_section("AcDb:Header", content(40, 1));
  image.add_section("AcDb:Classes", content(30, 2));
  image.add_section("AcDb:AcDbObjects", content(200, 3), true, 128);
  image.add_section("AcDb:HeaderCopy", content(24, 4));  // a later header wins
  image.add_section("AcDb:ObjectMap", content(50, 5));
  image.add_section("acdb:acdsprototype_1b", content(20, 6));
  image.add_section("AcDb:Objects", content(60, 7));
  image.add_section("AcDb:Unused", content(16, 8));
  const DwgSections sections = decode(image);

  EXPECT_EQ(sections.header_vars, content(24, 4));
  EXPECT_EQ(sections.classes, content(30, 2));
  EXPECT_EQ(sections.object_map, content(50, 5));
  EXPECT_EQ(sections.object_data, concat(content(200, 3), content(60, 7)));
  EXPECT_EQ(sections.object_data_base, image.page_offsets[2]);
  // Regions are offsets into the whole object data.
  ASSERT_EQ(sections.data_regions.size(), 3u);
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
      {"fewer than three descriptors", {"S0", "AcDb:Header"}, 1, -1, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2004TestImage image;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      image.add_section(c.names[i], content(32 + i, static_cast<std::uint8_t>(10 * i)));
    }
    const DwgSections sections = decode(image);
    const auto expected = [](int index) {
      return index < 0 ? Bytes{} : content(32 + index, static_cast<std::uint8_t>(10 * index));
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
    const Bytes pages = content(3 * 0x7400, 1);
    image.add_section("AcDb:Header", pages);
    image.descriptors[0].size = 0;
    EXPECT_EQ(decode(image).header_vars, pages);
  }
  {
    SCOPED_TRACE("pages are cut at the declared size");
    R2004TestImage image;
    image.add_section("AcDb:Header", content(40, 1));
    image.add_section("AcDb:Classes", content(40, 2), false);
    image.descriptors[0].size = 10;
    image.descriptors[1].size = 12;
    const DwgSections sections = decode(image);
    EXPECT_EQ(sections.header_vars, prefix(content(40, 1), 10));
    EXPECT_EQ(sections.classes, prefix(content(40, 2), 12));
  }
  {
    SCOPED_TRACE("a total above 0x1F400000 is rejected");
    R2004TestImage image;
    image.add_section("AcDb:Header", content(40, 1));
    image.descriptors[0].size = 0x1F400001;
    EXPECT_TRUE(decode(image).header_vars.empty());
  }
}

TEST(R2004Sections, DamagedPagesAreSkipped) {
  R2004TestImage image;
  image.add_section("AcDb:Header", content(40, 1));
  image.add_section("AcDb:Classes", content(40, 2));
  image.add_section("AcDb:Handles", content(40, 3));
  image.add_section("AcDb:AcDbObjects", content(384, 4), true, 128);
  image.add_section("AcDb:AcDsPrototype_1b", content(64, 5), false, 32);
  image.descriptors[3].records[1].page_number = 99;  // not in the page map
  // Start offsets at the end of the address space must not wrap.
  image.descriptors[3].records[2].start_offset = ~std::uint64_t{0} - 8;
  image.descriptors[4].records[1].start_offset = ~std::uint64_t{0} - 8;
  const DwgSections sections = decode(image);

  const Bytes objects = content(384, 4);
  ASSERT_LE(sections.object_data.size(), objects.size());
  ASSERT_GE(sections.object_data.size(), 128u);
  EXPECT_EQ(prefix(sections.object_data, 128), prefix(objects, 128));
  for (std::size_t i = 128; i < sections.object_data.size(); ++i) {
    EXPECT_EQ(sections.object_data[i], 0) << i;
  }
  ASSERT_EQ(sections.data_regions.size(), 1u);
  ASSERT_EQ(sections.aux_sections.size(), 1u);
  EXPECT_EQ(sections.aux_sections[0].bytes, prefix(content(64, 5), 32));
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
    image.add_section("AcDb:Header", content(40, 1));
    image.add_section("AcDb:Classes", content(40, 2));
    image.add_section("AcDb:Handles", content(100, 3), true, 64);
    image.descriptors[2].size = c.size;
    image.descriptors[2].max_decompressed_size = c.page_size;
    const DwgSections sections = decode(image);
    EXPECT_EQ(sections.object_map, prefix(content(100, 3), c.expected));
  }
}

TEST(R2004Sections, CaseInsensitiveContains) {
  EXPECT_TRUE(contains_no_case_upper("AcDb:AcDsPrototype_1b", "acdsprototype"));
  EXPECT_TRUE(contains_no_case_upper("anything", ""));
  EXPECT_TRUE(contains_no_case_upper("anything", nullptr));
  EXPECT_FALSE(contains_no_case_upper("AcDb:Header", "AcDs"));
  EXPECT_EQ(to_upper_copy("AcDb:Objects_1"), "ACDB:OBJECTS_1");
}

}  // namespace
}  // namespace dwg
