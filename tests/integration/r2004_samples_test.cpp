/*
 * Integration tests that decode the paged-container and R2007 sample drawings and check the
 * results against what the file itself declares. The samples_of, paged_samples and later_samples
 * helpers gather sample paths. For each file, the tests check the file header, that the page map
 * and section-info pages decompress to their declared sizes, and that the named sections reach
 * their descriptor sizes. Further tests cover recovery when the section-info page is damaged,
 * framing of every object by its own handle, class names and entity flags, and features against
 * the R2000 copy. Truncated and byte-flipped images go through `exercise`, which uses `load` to
 * run version detection, container decoding, classes and the object map in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/handle_ref.h"
#include "dwg/container/classes_section.h"
#include "dwg/container/container_reader.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/object_locator.h"
#include "dwg/container/object_map.h"
#include "dwg/container/r2004_codecs.h"
#include "dwg/container/r2004_container.h"
#include "dwg/container/r2004_layout.h"
#include "tests/integration/export_support.h"
#include "tests/support/samples.h"

namespace dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Folders whose drawings R2004Container decodes directly; 2007 is left out here and appears only
// in kLaterFolders.
const char* const kPagedFolders[] = {"2004", "2010", "2013", "2018"};
// Every version after R2000: the paged container and the R2007 one.
const char* const kLaterFolders[] = {"2004", "2007", "2010", "2013", "2018"};

// Concatenates sample_drawings of each folder in array order; a folder without samples adds
// nothing, so the result can be empty.
std::vector<std::filesystem::path> samples_of(const char* const* begin, const char* const* end) {
  std::vector<std::filesystem::path> files;
  for (const char* const* folder = begin; folder != end; ++folder) {
    const auto found = testsupport::sample_drawings(*folder);
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

// Samples of every folder in kLaterFolders, so the R2007 drawings are included alongside the paged
// ones.
std::vector<std::filesystem::path> later_samples() {
  return samples_of(std::begin(kLaterFolders), std::end(kLaterFolders));
}

// The paged samples of each version folder, then the mixed drawing's copies
// in those versions.
std::vector<std::filesystem::path> paged_samples() {
  std::vector<std::filesystem::path> files =
      samples_of(std::begin(kPagedFolders), std::end(kPagedFolders));
  // A version's mixed copy is added only when it exists, so a missing copy is skipped without
  // failing.
  for (const char* folder : kPagedFolders) {
    const auto copy = testsupport::samples_dir() / "mixed" / (std::string(folder) + ".dwg");
    if (std::filesystem::exists(copy)) files.push_back(copy);
  }
  return files;
}

// The first page-map entry of a page number.
const PageMapEntry* find_page(const R2004Container& container, std::int32_t number) {
  // Linear scan of the page map; returns nullptr when no entry carries the number.
  for (const PageMapEntry& entry : container.page_map()) {
    if (entry.page_number == number) return &entry;
  }
  return nullptr;
}

// The header's section_info_id is cast to the int32 page-number type before the lookup.
const PageMapEntry* find_section_info_page(const R2004Container& container) {
  return find_page(container, static_cast<std::int32_t>(container.file_header().section_info_id));
}

// desc.name is a character array compared through data(), so the comparison stops at its first
// NUL; returns nullptr for an unknown name.
const SectionDescriptor* find_descriptor(const R2004Container& container, const char* name) {
  for (const SectionDescriptor& desc : container.section_descriptors()) {
    if (std::string(desc.name.data()) == name) return &desc;
  }
  return nullptr;
}

// Decompresses the system page at `offset` and checks that it yields its
// declared size exactly.
void expect_system_page_meets_size(const Bytes& file, std::uint64_t offset, std::uint32_t tag) {
  // ASSERT in a void helper returns only from this helper, so the calling test goes on with its
  // next check.
  ASSERT_TRUE(fits_in_file(offset, kSystemPageHeaderSize, file.size()));
  const std::uint8_t* header = file.data() + offset;
  // The header is read as little-endian words: the tag at byte 0, the declared decompressed size
  // at byte 4 and the compressed size at byte 8.
  EXPECT_EQ(load_u32_le(header), tag);
  const std::uint32_t declared = load_u32_le(header + 4);
  const std::uint32_t compressed = load_u32_le(header + 8);
  ASSERT_TRUE(fits_in_file(offset + kSystemPageHeaderSize, compressed, file.size()));
  // The output limit is the declared size plus 64 bytes, and the check below demands that the
  // produced count equal the declared size exactly.
  const DecompressResult result =
      decompress_r2004(header + kSystemPageHeaderSize, compressed, declared + 64);
  EXPECT_EQ(result.produced, declared) << "system page at " << offset;
}

// Page-map and section-info pages are recognised by their plain tag; any other page header is
// unmasked with its own file offset as the key and then compared to kDataPageTag. Returns false
// when a header would run past the end of the file.
bool lands_on_page_header(const Bytes& file, std::uint64_t offset) {
  if (!fits_in_file(offset, kDataPageHeaderSize, file.size())) return false;
  const std::uint32_t tag = load_u32_le(file.data() + offset);
  if (tag == kPageMapTag || tag == kSectionInfoTag) return true;
  std::uint8_t plain[kDataPageHeaderSize];
  unmask_page_header(file.data() + offset, plain, static_cast<std::uint32_t>(offset));
  return load_u32_le(plain) == kDataPageTag;
}

TEST(R2004Samples, ContainerDecodesWithSectionsFoundByName) {
  REQUIRE_SAMPLES();
  const auto files = paged_samples();
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    DwgSections sections;
    R2004Container container;
    const DwgStatus status = container.decode_r2004(file.data(), file.size(), sections);
    ASSERT_EQ(status.code, 0) << status.message;

    // The unmasked file header.
    EXPECT_STREQ(container.file_header().header_id.data(), "AcFssFcAJMB");
    EXPECT_EQ(container.file_header().header_size, 108u);

    // The page map: declared size met, every page where a header is.
    const std::uint64_t map_page = container.file_header().section_map_addr + 0x100;
    expect_system_page_meets_size(file, map_page, kPageMapTag);
    ASSERT_FALSE(container.page_map().empty());
    for (const PageMapEntry& entry : container.page_map()) {
      // Entries with negative page numbers are not checked for a page header.
      if (entry.page_number < 0) continue;
      EXPECT_TRUE(lands_on_page_header(file, entry.file_offset))
          << "page " << entry.page_number << " at " << entry.file_offset;
    }
    const PageMapEntry* info = find_section_info_page(container);
    // Without a section-info page the remaining checks for this file cannot run, so the test stops
    // here.
    ASSERT_NE(info, nullptr);
    expect_system_page_meets_size(file, info->file_offset, kSectionInfoTag);

    // The four sections by their names, each built to its declared size.
    const SectionDescriptor* header = find_descriptor(container, "AcDb:Header");
    const SectionDescriptor* classes = find_descriptor(container, "AcDb:Classes");
    const SectionDescriptor* map = find_descriptor(container, "AcDb:Handles");
    const SectionDescriptor* objects = find_descriptor(container, "AcDb:AcDbObjects");
    ASSERT_TRUE(header && classes && map && objects);
    // Each reassembled section's byte count must equal its descriptor size, so a short or padded
    // last page fails the check.
    EXPECT_EQ(sections.header_vars.size(), header->size);
    EXPECT_EQ(sections.classes.size(), classes->size);
    EXPECT_EQ(sections.object_map.size(), map->size);
    EXPECT_EQ(sections.object_data.size(), objects->size);
    std::uint64_t region_bytes = 0;
    for (const DataRegion& region : sections.data_regions) {
      // Every region must lie inside the object data, and their lengths need only add up to at
      // least its size, not exactly to it.
      EXPECT_LE(region.offset + region.length, sections.object_data.size());
      region_bytes += region.length;
    }
    EXPECT_GE(region_bytes, sections.object_data.size());
  }
}

// With the section-info page damaged, the data pages that the page map
// names give back every compressed section's pages, and the object map and
// object data give the same objects at the same offsets.
TEST(R2004Samples, PageScanFindsTheSectionInfoPages) {
  // Each file is decoded once cleanly, then again after its section-info page has been damaged.
  REQUIRE_SAMPLES();
  for (const auto& path : paged_samples()) {
    SCOPED_TRACE(path.string());
    Bytes file = testsupport::read_file(path);
    DwgVersion version = DwgVersion::unknown;
    ASSERT_TRUE(detect_dwg_version(file.data(), file.size(), version).ok());
    DwgSections clean_sections;
    R2004Container clean;
    ASSERT_TRUE(clean.decode_r2004(file.data(), file.size(), clean_sections).ok());
    const PageMapEntry* info = find_section_info_page(clean);
    ASSERT_NE(info, nullptr);
    // Inverting every bit of the section-info page's first byte spoils the tag that the page
    // starts with, so the second decode cannot rely on that page.
    file[info->file_offset] ^= 0xFF;

    DwgSections sections;
    R2004Container scanned;
    DwgStatus status = scanned.decode_r2004(file.data(), file.size(), sections);
    ASSERT_EQ(status.code, 0) << status.message;
    // The clean sections need their object map parsed too, so that their handle_offsets can serve
    // as the reference.
    ASSERT_TRUE(parse_object_map(version, clean_sections).ok());
    status = parse_object_map(version, sections);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(sections.handle_offsets, clean_sections.handle_offsets);
    const Bytes& objects = clean_sections.object_data;
    // The object data recovered by the scan may be longer than the clean data, but it must begin
    // with the same bytes.
    ASSERT_GE(sections.object_data.size(), objects.size());
    EXPECT_TRUE(std::equal(objects.begin(), objects.end(), sections.object_data.begin()));
    for (const SectionDescriptor& desc : clean.section_descriptors()) {
      // Only descriptors that own pages must reappear. They are matched by section_id and must
      // list the same pages in the same order, with equal numbers, sizes and start offsets.
      if (desc.pages.empty()) continue;
      const auto found =
          std::find_if(scanned.section_descriptors().begin(), scanned.section_descriptors().end(),
                       [&](const SectionDescriptor& d) { return d.section_id == desc.section_id; });
      ASSERT_NE(found, scanned.section_descriptors().end()) << desc.name.data();
      ASSERT_EQ(found->pages.size(), desc.pages.size()) << desc.name.data();
      for (std::size_t i = 0; i < desc.pages.size(); ++i) {
        EXPECT_EQ(found->pages[i].page_number, desc.pages[i].page_number);
        EXPECT_EQ(found->pages[i].data_size, desc.pages[i].data_size);
        EXPECT_EQ(found->pages[i].start_offset, desc.pages[i].start_offset);
      }
    }
  }
}

// Filled by load: the detected version, the decoded sections, and a scene that receives the
// diagnostics from class parsing.
struct LoadedDrawing {
  DwgVersion version = DwgVersion::unknown;
  DwgSections sections;
  cad::SceneGraph scene;
};

// Decodes the container, the classes and the object map; the first failure.
DwgStatus load(const Bytes& file, LoadedDrawing& drawing) {
  DwgStatus status = detect_dwg_version(file.data(), file.size(), drawing.version);
  if (!status.ok()) return status;
  DwgContainerReader reader(drawing.version);
  status = reader.decode(file.data(), file.size(), drawing.sections);
  if (!status.ok()) return status;
  status = parse_classes(drawing.version, drawing.sections, drawing.scene);
  if (!status.ok()) return status;
  return parse_object_map(drawing.version, drawing.sections);
}

TEST(R2004Samples, EveryObjectFramesWithItsOwnHandleAndClassesAreNamed) {
  REQUIRE_SAMPLES();
  for (const auto& path : later_samples()) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    LoadedDrawing drawing;
    const DwgStatus status = load(file, drawing);
    ASSERT_EQ(status.code, 0) << status.message;
    const DwgSections& sections = drawing.sections;

    ASSERT_FALSE(sections.classes_by_number.empty());
    // Class parsing must leave no diagnostics in the scene.
    EXPECT_TRUE(drawing.scene.diagnostics().empty());
    // at() throws when no class is numbered 500, and gtest reports that as a failure.
    EXPECT_EQ(sections.classes_by_number.at(500).dxf_name, "ACDBDICTIONARYWDFLT");
    std::int32_t highest = 0;
    for (const auto& [number, info] : sections.classes_by_number) {
      EXPECT_GE(number, 500);
      EXPECT_FALSE(info.dxf_name.empty());
      EXPECT_EQ(info.dxf_name.find('\0'), std::string::npos) << number;
      highest = std::max(highest, number);
    }
    // Numbered from 500 without a gap.
    EXPECT_EQ(static_cast<std::size_t>(highest - 499), sections.classes_by_number.size());

    ObjectLocator locator(drawing.version, &drawing.sections);
    // prepare_object takes a flag that is set for R2010 and later.
    const bool r2010 = drawing.version >= DwgVersion::r2010;
    const std::uint8_t* data = sections.object_data.data();
    const std::uint64_t size = sections.object_data.size();
    ASSERT_FALSE(sections.handle_offsets.empty());
    // Reading the object map must neither stop early nor cut any bytes.
    EXPECT_FALSE(sections.object_map_reading.ended_early);
    EXPECT_EQ(sections.object_map_reading.bytes_cut, 0u);
    std::uint64_t framed = 0;
    for (const auto& [handle, offset] : sections.handle_offsets) {
      PreparedObject object;
      // Type 80 is a fixed type without a row in the type table, so the type
      // test is left out here.
      const FramingError error = locator.prepare_object(
          data, size, r2010, offset, object, FramingChecks{.strict_handle_stream = true});
      const bool ok = error == FramingError::none;
      // An object counts as framed only with no framing error, framing_ok set, and an own handle
      // that resolves, relative to the map's handle, back to that same handle.
      if (ok && object.framing_ok && resolve_handle_ref(handle, object.self_handle) == handle) {
        ++framed;
      } else {
        ADD_FAILURE() << "handle " << handle << " at " << offset << ": "
                      << (ok ? "wrong own handle or framing" : framing_error_name(error));
      }
    }
    // Prints a per-file summary to stdout whether or not the checks pass.
    std::printf("%s/%s: %s, %llu of %zu objects framed, %zu classes\n",
                path.parent_path().filename().c_str(), path.filename().c_str(),
                version_display_name(drawing.version), static_cast<unsigned long long>(framed),
                sections.handle_offsets.size(), sections.classes_by_number.size());
    EXPECT_EQ(framed, sections.handle_offsets.size());
    // The locator's scan_count must stay zero for these samples.
    EXPECT_EQ(locator.scan_count, 0u);
  }
}

// Entity classes are told apart from object classes in every version.
TEST(R2004Samples, EntityClassesAreKnownAsEntities) {
  REQUIRE_SAMPLES();
  // Each drawing is paired with a class that must be flagged as an entity.
  const struct {
    const char* drawing;
    const char* entity_class;
  } cases[] = {{"Helix.dwg", "HELIX"}, {"Leader.dwg", "MULTILEADER"}};
  for (const char* folder : kLaterFolders) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(folder) + "/" + c.drawing);
      const Bytes file = testsupport::read_file(testsupport::samples_dir() / folder / c.drawing);
      LoadedDrawing drawing;
      ASSERT_TRUE(load(file, drawing).ok());
      bool entity_found = false;
      for (const auto& [number, info] : drawing.sections.classes_by_number) {
        // Takes the flag of the last class with that name; if the drawing never declares the
        // class, entity_found stays false.
        if (info.dxf_name == c.entity_class) entity_found = info.is_entity;
        // LAYOUT must never be flagged as an entity wherever it appears.
        if (info.dxf_name == "LAYOUT") {
          EXPECT_FALSE(info.is_entity);
        }
      }
      EXPECT_TRUE(entity_found);
    }
  }
}

// The rich drawing declares the same classes in every version after R2000,
// its entity classes among them.
TEST(R2004Samples, MixedDrawingNamesItsClassesInEveryVersion) {
  REQUIRE_SAMPLES();
  for (const char* folder : kLaterFolders) {
    SCOPED_TRACE(folder);
    const Bytes file = testsupport::read_file(testsupport::samples_dir() / "mixed" /
                                              (std::string(folder) + ".dwg"));
    LoadedDrawing drawing;
    ASSERT_TRUE(load(file, drawing).ok());
    std::map<std::string, bool> entity_by_name;
    for (const auto& [number, info] : drawing.sections.classes_by_number) {
      // When a name appears under more than one number, the last flag wins.
      entity_by_name[info.dxf_name] = info.is_entity;
    }
    EXPECT_GE(entity_by_name.size(), 50u);
    for (const char* name : {"ACAD_TABLE", "IMAGE", "MESH", "MULTILEADER", "WIPEOUT"}) {
      // operator[] inserts false for a name that is absent, so a missing class fails the same way
      // as one not flagged as an entity.
      EXPECT_TRUE(entity_by_name[name]) << name;
    }
    // at() throws if LAYOUT is absent, which gtest reports as a failure.
    EXPECT_FALSE(entity_by_name.at("LAYOUT"));
  }
}

// Handle to (type, geometry) of every feature line of one conversion, in
// the order written. Only a mesh is written as several features, its edges.
std::map<std::uint64_t, std::vector<std::pair<std::string, nlohmann::json>>> convert_features(
    const std::filesystem::path& dwg, const std::filesystem::path& output) {
  std::map<std::uint64_t, std::vector<std::pair<std::string, nlohmann::json>>> features;
  // Each export writes one JSON feature per line to output, and the lines are then read back.
  const testsupport::ExportResult run = testsupport::run_export(dwg.string(), output.string());
  EXPECT_GE(run.result, 0) << dwg << ": " << run.message;
  for (const std::string& line : testsupport::read_lines(output)) {
    const auto feature = nlohmann::json::parse(line);
    const auto& properties = feature["properties"];
    const auto handle = properties["cadHandle"].get<std::uint64_t>();
    const std::string type = properties["cadType"].get<std::string>();
    auto& written = features[handle];
    // A handle may repeat only for the mesh types, which are written as several edge features.
    EXPECT_TRUE(written.empty() || type == "POLYLINE_MESH" || type == "POLYLINE_PFACE")
        << dwg << " repeats handle " << handle;
    // Geometry is kept as JSON, so the comparison later needs exactly equal coordinates.
    written.emplace_back(type, feature["geometry"]);
  }
  return features;
}

// The same drawing saved in later versions gives the features of its R2000
// copy: the same handles, types and coordinates.
TEST(R2004Samples, FeaturesMatchTheR2000Copy) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  int compared = 0;
  for (const auto& original : testsupport::sample_drawings("2000")) {
    // Every conversion reuses the same scratch file names, and each output is fully read back
    // before the next run overwrites it.
    const auto expected = convert_features(original, dir / "2000.jsonl");
    for (const char* folder : kLaterFolders) {
      const auto copy = testsupport::samples_dir() / folder / original.filename();
      if (!std::filesystem::exists(copy)) continue;
      SCOPED_TRACE(copy.string());
      // Map equality requires the same handles and, for each handle, the same types and geometry
      // in the same order.
      EXPECT_EQ(convert_features(copy, dir / "copy.jsonl"), expected);
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

// Runs every container step over a damaged image: framings that succeed lie
// inside the object data.
void exercise(const Bytes& file) {
  LoadedDrawing drawing;
  // An image that fails to load is acceptable; the test only requires that nothing crashes and
  // that results stay in range.
  if (!load(file, drawing).ok()) return;
  const DwgSections& sections = drawing.sections;
  for (const DataRegion& region : sections.data_regions) {
    ASSERT_LE(region.offset + region.length, sections.object_data.size());
  }
  ObjectLocator locator(drawing.version, &drawing.sections);
  const bool r2010 = drawing.version >= DwgVersion::r2010;
  for (const auto& [handle, offset] : sections.handle_offsets) {
    PreparedObject object;
    // Objects that fail strict framing are skipped; only successful framings are bounded.
    if (locator.prepare_object(sections.object_data.data(), sections.object_data.size(), r2010,
                               offset, object, kStrictFraming) != FramingError::none) {
      continue;
    }
    // The object's offset plus its ms, umc and size byte counts must end within the object data.
    ASSERT_LE(object.offset + object.ms_bytes + object.umc_bytes + object.size_bytes,
              sections.object_data.size());
  }
}

TEST(R2004Robustness, TruncatedSamplesNeverCrash) {
  REQUIRE_SAMPLES();
  for (const auto& path : paged_samples()) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    // Fixed small cut points, fifteen even fractions of the file and a cut one byte short. For a
    // 32000-byte file the fractions give 2000, 4000 and so on up to 30000. std::min clamps fixed
    // lengths that are larger than the file.
    std::vector<std::size_t> lengths = {0, 6, 0x80, 235, 236, 0x100, 0x200};
    for (std::size_t i = 1; i < 16; ++i) lengths.push_back(file.size() * i / 16);
    lengths.push_back(file.size() - 1);
    for (const std::size_t length : lengths) {
      const Bytes cut(file.begin(),
                      file.begin() + static_cast<long>(std::min(length, file.size())));
      exercise(cut);
    }
  }
}

TEST(R2004Robustness, ByteFlipsNeverCrash) {
  REQUIRE_SAMPLES();
  // A fixed seed makes the flips the same on every run.
  std::mt19937 random(20040611);
  for (const auto& path : paged_samples()) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    DwgSections unused;
    R2004Container clean;
    ASSERT_TRUE(clean.decode_r2004(file.data(), file.size(), unused).ok());
    // The file header, the page map, the section info and the first page of
    // each section that is read.
    std::vector<std::uint64_t> starts = {0x80, clean.file_header().section_map_addr + 0x100};
    std::vector<std::int32_t> pages = {
        static_cast<std::int32_t>(clean.file_header().section_info_id)};
    for (const char* name : {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects"}) {
      const SectionDescriptor* desc = find_descriptor(clean, name);
      ASSERT_TRUE(desc != nullptr && !desc->pages.empty());
      pages.push_back(desc->pages.front().page_number);
    }
    for (const std::int32_t page : pages) {
      const PageMapEntry* entry = find_page(clean, page);
      // Pages that the page map does not list add no start offset.
      if (entry != nullptr) starts.push_back(entry->file_offset);
    }
    // One flip in the page's header, one in its first data bytes.
    for (const std::uint64_t start : starts) {
      // Each start damages a fresh copy, so the damage does not accumulate across starts.
      Bytes damaged = file;
      // One flip within 32 bytes of the start and one within 512. Near the end of the file the
      // span shrinks to the bytes left, so a start 10 bytes before the end can only hit those 10
      // bytes.
      for (const std::uint64_t span : {32, 512}) {
        const std::uint64_t at =
            start + random() % std::min<std::uint64_t>(span, file.size() - start);
        // XOR with a value from 1 to 255 always changes the byte.
        damaged[at] ^= static_cast<std::uint8_t>(1 + random() % 255);
      }
      exercise(damaged);
    }
  }
}

}  // namespace
}  // namespace dwg
