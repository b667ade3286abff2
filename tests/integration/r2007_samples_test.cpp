/*
 * Tests the R2007 sample drawings, those of the 2007 folder plus the mixed drawing's 2007 copy.
 * The first test reads the page and section maps, checks the header's file size and that every
 * page lies within the file, then decodes fully and compares each named section with the size its
 * map declares. The robustness test feeds truncated images and bit-flipped copies of the header,
 * page map, section map and first section pages to r2007_exercise. That helper stops quietly at
 * the first failing step and bounds each object that frames successfully.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/classes_section.h"
#include "dwg/container/container_reader.h"
#include "dwg/container/object_locator.h"
#include "dwg/container/object_map.h"
#include "dwg/container/r2007_codecs.h"
#include "dwg/container/r2007_container.h"
#include "tests/support/samples.h"

namespace dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The mixed copy is appended only if it exists.
std::vector<std::filesystem::path> r2007_samples() {
  auto files = testsupport::sample_drawings("2007");
  const auto mixed = testsupport::samples_dir() / "mixed" / "2007.dwg";
  if (std::filesystem::exists(mixed)) files.push_back(mixed);
  return files;
}

// Returns the first section with the name, or nullptr.
const R2007Section* r2007_find(const R2007Maps& maps, const char* name) {
  for (const R2007Section& section : maps.sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

TEST(R2007Samples, SectionsReachTheirDeclaredSizes) {
  REQUIRE_SAMPLES();
  const auto files = r2007_samples();
  // At least 18 samples are required, so a partly missing sample set fails instead of passing on
  // fewer files.
  ASSERT_GE(files.size(), 18u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    DwgContainerReader reader(DwgVersion::r2007);
    const std::optional<R2007Maps> maps = read_r2007_maps(reader, file.data(), file.size());
    ASSERT_TRUE(maps.has_value());
    // The header must declare exactly the file's length.
    EXPECT_EQ(maps->header.file, file.size());
    for (const auto& [key, entry] : maps->pages) {
      // Page offsets count from 0x480: a page at offset 0x100 with size 0x200 must end by byte
      // 0x780 of the file.
      EXPECT_LE(entry.offset + 0x480 + static_cast<std::uint64_t>(entry.size), file.size());
    }

    DwgSections sections;
    ASSERT_TRUE(reader.decode(file.data(), file.size(), sections).ok());
    // A clean decode reports exactly one diagnostic, the notice that the container was decoded.
    ASSERT_EQ(reader.diagnostics.size(), 1u);
    EXPECT_EQ(reader.diagnostics[0].code, "dwg_r2007_container_decoded");
    const struct {
      const char* name;
      const ByteVector& bytes;
    } named[] = {{"AcDb:Header", sections.header_vars},
                 {"AcDb:Classes", sections.classes},
                 {"AcDb:Handles", sections.object_map},
                 {"AcDb:AcDbObjects", sections.object_data}};
    for (const auto& n : named) {
      const R2007Section* section = r2007_find(*maps, n.name);
      ASSERT_NE(section, nullptr) << n.name;
      EXPECT_EQ(n.bytes.size(), section->data_size) << n.name;
    }
    EXPECT_EQ(sections.header_vars[0], 0xCF);
    EXPECT_TRUE(has_classes_sentinel(sections.classes));
    EXPECT_TRUE(is_plausible_object_map(sections.object_map));
    std::uint64_t region_bytes = 0;
    for (const DataRegion& region : sections.data_regions) region_bytes += region.length;
    // Here the region lengths must add up to exactly the object data size.
    EXPECT_EQ(region_bytes, sections.object_data.size());
    // Every other section but the page-less one is kept, the application
    // information in full.
    const auto info = std::find_if(sections.aux_sections.begin(), sections.aux_sections.end(),
                                   [](const AuxSection& s) { return s.name == "AcDb:AppInfo"; });
    ASSERT_NE(info, sections.aux_sections.end());
    // AppInfo must be kept at its full declared size.
    EXPECT_EQ(info->bytes.size(), r2007_find(*maps, "AcDb:AppInfo")->data_size);
  }
}

// Decodes, reads the classes and the object map and frames every object of
// a damaged image: nothing lies outside the decoded data.
void r2007_exercise(const Bytes& file) {
  DwgVersion version = DwgVersion::unknown;
  // Each step's failure simply returns; only crashes or out-of-range results count as failures.
  if (!detect_dwg_version(file.data(), file.size(), version).ok()) return;
  DwgSections sections;
  DwgContainerReader reader(version);
  if (!reader.decode(file.data(), file.size(), sections).ok()) return;
  cad::SceneGraph scene;
  if (!parse_classes(version, sections, scene).ok()) return;
  if (!parse_object_map(version, sections).ok()) return;
  for (const DataRegion& region : sections.data_regions) {
    ASSERT_LE(region.offset + region.length, sections.object_data.size());
  }
  ObjectLocator locator(version, &sections);
  for (const auto& [handle, offset] : sections.handle_offsets) {
    PreparedObject object;
    // The r2010 flag is always false here, since these images are R2007.
    if (locator.prepare_object(sections.object_data.data(), sections.object_data.size(), false,
                               offset, object, kStrictFraming) != FramingError::none) {
      continue;
    }
    ASSERT_LE(object.offset + object.ms_bytes + object.umc_bytes + object.size_bytes,
              sections.object_data.size());
  }
}

TEST(R2007Robustness, TruncatedAndFlippedMapsNeverCrash) {
  REQUIRE_SAMPLES();
  std::mt19937 random(20070101);
  for (const auto& path : r2007_samples()) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    // Twenty-five cuts, from an empty image to the whole file.
    for (std::size_t i = 0; i <= 24; ++i) {
      r2007_exercise(Bytes(file.begin(), file.begin() + static_cast<long>(file.size() * i / 24)));
    }
    // A cut exactly at 0x480, where page offsets begin.
    r2007_exercise(Bytes(file.begin(), file.begin() + 0x480));
    // Flips in the header page, the page map, the section map and the first
    // page of every section.
    DwgContainerReader reader(DwgVersion::r2007);
    const std::optional<R2007Maps> maps = read_r2007_maps(reader, file.data(), file.size());
    ASSERT_TRUE(maps.has_value());
    // Flips start at the 0x80 header and at the page map, whose offset also counts from 0x480.
    std::vector<std::uint64_t> starts = {0x80, maps->header.pages_map_off + 0x480};
    for (const R2007Section& section : maps->sections) {
      if (section.pages.empty()) continue;
      // The first page's id is looked up by its magnitude, so a negative id still finds its page.
      const auto found = maps->pages.find(magnitude(section.pages.front().page_id));
      if (found != maps->pages.end()) starts.push_back(found->second.offset + 0x480);
    }
    // at() throws if the section map's page is missing, which gtest reports as a failure.
    starts.push_back(maps->pages.at(maps->header.section_map_id).offset + 0x480);
    std::uniform_int_distribution<int> bit(0, 7);
    // Each round flips four single bits within 768 bytes of the start, clamped to the file's last
    // byte; the six rounds per start each use a fresh copy.
    std::uniform_int_distribution<std::size_t> within(0, 767);
    for (const std::uint64_t start : starts) {
      for (int round = 0; round < 6; ++round) {
        Bytes damaged = file;
        for (int i = 0; i < 4; ++i) {
          const std::size_t at = std::min<std::size_t>(start + within(random), file.size() - 1);
          damaged[at] ^= static_cast<std::uint8_t>(1u << bit(random));
        }
        r2007_exercise(damaged);
      }
    }
  }
}

}  // namespace
}  // namespace dwg
