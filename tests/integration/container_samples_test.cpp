/*
 * Runs the container reader over the sample drawings. load detects the version, decodes the
 * sections and parses the object map, then an ObjectLocator frames each mapped object at its
 * offset. The sample tests require every object to frame under its own handle with no recovery and
 * no byte scan. They also check that the byte scan either finds an object again at its true offset
 * or gives up. The robustness tests cut, truncate and flip bytes of R14 and R2000 files. Each
 * damaged file must fail to load with a nonzero status, or every framing that succeeds must stay
 * inside the object data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dwg/bits/handle_ref.h"
#include "dwg/container/container_reader.h"
#include "dwg/container/object_locator.h"
#include "dwg/container/object_map.h"
#include "tests/support/samples.h"

namespace dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// R14 samples come first, then R2000; these are the two versions the first test tells apart by
// folder name.
std::vector<std::filesystem::path> r14_and_r2000_samples() {
  auto files = testsupport::sample_drawings("r14");
  const auto r2000 = testsupport::sample_drawings("2000");
  files.insert(files.end(), r2000.begin(), r2000.end());
  return files;
}

// Detects, splits and maps one file image; the first failing status.
DwgStatus load(const Bytes& file, DwgVersion& version, DwgSections& sections) {
  // Each stage runs only if the one before it succeeded, so the status returned is the first
  // failure, and version and sections may then be only partly filled.
  DwgStatus status = detect_dwg_version(file.data(), file.size(), version);
  if (!status.ok()) return status;
  DwgContainerReader reader(version);
  status = reader.decode(file.data(), file.size(), sections);
  if (!status.ok()) return status;
  // This fills handle_offsets from the object map that decode left in sections; the tests below
  // walk those offsets.
  return parse_object_map(version, sections);
}

TEST(ContainerSamples, EveryObjectFramesAtItsMappedOffsetWithItsOwnHandle) {
  REQUIRE_SAMPLES();
  const auto files = r14_and_r2000_samples();
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    DwgVersion version = DwgVersion::unknown;
    DwgSections sections;
    const DwgStatus status = load(file, version, sections);
    ASSERT_EQ(status.code, 0) << status.message;
    // Any folder other than "r14" counts as R2000, which holds because r14_and_r2000_samples lists
    // only those two folders.
    const DwgVersion expected =
        path.parent_path().filename() == "r14" ? DwgVersion::r14 : DwgVersion::r2000;
    EXPECT_EQ(version, expected);
    EXPECT_FALSE(sections.header_vars.empty());
    EXPECT_FALSE(sections.classes.empty());
    EXPECT_FALSE(sections.object_map.empty());
    EXPECT_FALSE(sections.object_data.empty());
    ASSERT_FALSE(sections.handle_offsets.empty());
    EXPECT_FALSE(sections.object_map_reading.ended_early);
    EXPECT_EQ(sections.object_map_reading.bytes_cut, 0u);

    ObjectLocator locator(version, &sections);
    const std::uint8_t* data = sections.object_data.data();
    const std::uint64_t size = sections.object_data.size();
    std::uint64_t framed = 0;
    std::uint64_t recoveries = 0;
    for (const auto& [handle, offset] : sections.handle_offsets) {
      PreparedObject object;
      const FramingError error =
          locator.prepare_object(data, size, false, offset, object, kStrictFraming);
      const bool ok = error == FramingError::none;
      // Class-based objects are known only once the classes are read.
      const bool class_object =
          error == FramingError::unknown_object_type &&
          locator.prepare_object(data, size, false, offset, object,
                                 FramingChecks{.strict_handle_stream = true}) ==
              FramingError::none &&
          object.type >= 500;
      // An object counts only if framing succeeded, framing_ok is set and the handle it stores
      // matches its mapped handle.
      if ((ok || class_object) && object.framing_ok && is_own_handle(handle, object.self_handle)) {
        ++framed;
        continue;
      }
      ADD_FAILURE() << "handle " << handle << " at " << offset << " type " << object.type << ": "
                    << (ok ? "wrong own handle or framing" : framing_error_name(error));
      // Recovery is tried only to count it; the check below fails the test if any recovery
      // happened.
      if (locator.recover_object_offset(handle, offset, data, size, false, object)) ++recoveries;
    }
    std::printf("%s/%s: %s, %llu of %zu objects framed, %llu recoveries, %llu byte scans\n",
                path.parent_path().filename().c_str(), path.filename().c_str(),
                version_display_name(version), static_cast<unsigned long long>(framed),
                sections.handle_offsets.size(), static_cast<unsigned long long>(recoveries),
                static_cast<unsigned long long>(locator.scan_count));
    EXPECT_EQ(framed, sections.handle_offsets.size());
    EXPECT_EQ(recoveries, 0u);
    // A byte scan at all means some object could not be framed from the map.
    EXPECT_EQ(locator.scan_count, 0u);
  }
}

// The object loop reads an object only under the handle it stores as its own,
// absolutely: every object of every sample does so at its mapped offset.
TEST(ContainerSamples, EveryObjectStoresItsOwnHandleAbsolutely) {
  REQUIRE_SAMPLES();
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      SCOPED_TRACE(path.string());
      const Bytes file = testsupport::read_file(path);
      DwgVersion version = DwgVersion::unknown;
      DwgSections sections;
      ASSERT_TRUE(load(file, version, sections).ok());
      ObjectLocator locator(version, &sections);
      // Unlike the first test, this one covers newer versions, so the R2010 flag comes from the
      // detected version.
      const bool r2010 = version >= DwgVersion::r2010;
      std::size_t own = 0;
      for (const auto& [handle, offset] : sections.handle_offsets) {
        PreparedObject object;
        ASSERT_EQ(locator.prepare_object(sections.object_data.data(), sections.object_data.size(),
                                         r2010, offset, object, kLenientFraming),
                  FramingError::none)
            << "handle " << handle;
        if (is_own_handle(handle, object.self_handle)) ++own;
      }
      EXPECT_EQ(own, sections.handle_offsets.size());
    }
  }
}

// With its candidates gone, an object is found again by the byte scan or
// not at all, never at a wrong offset. R14 objects carry less for the scan to
// check than R2000 ones, so more of their small handles match elsewhere too
// and the scan gives up.
TEST(ContainerSamples, ByteScanFindsObjectsAgainOrGivesUp) {
  REQUIRE_SAMPLES();
  for (const char* name : {"r14/Leader.dwg", "2000/Leader.dwg", "2000/PolyLine2D.dwg"}) {
    SCOPED_TRACE(name);
    const Bytes file = testsupport::read_file(testsupport::samples_dir() / name);
    DwgVersion version = DwgVersion::unknown;
    DwgSections sections;
    ASSERT_TRUE(load(file, version, sections).ok());
    // With the map cleared, recovery has no candidates and must fall back to the byte scan;
    // handle_offsets still holds the offsets parsed before.
    sections.object_map.clear();  // no map to collect candidates from
    ObjectLocator locator(version, &sections);
    const std::uint8_t* data = sections.object_data.data();
    const std::uint64_t size = sections.object_data.size();
    std::vector<std::uint16_t> seen_types;
    std::size_t found_again = 0;
    for (const auto& [handle, offset] : sections.handle_offsets) {
      PreparedObject object;
      ASSERT_EQ(locator.prepare_object(data, size, false, offset, object, kLenientFraming),
                FramingError::none);
      // Class-based types are skipped, and only the first object of each type is tried, which
      // keeps the number of slow scans small.
      if (object.type >= 500 ||
          std::find(seen_types.begin(), seen_types.end(), object.type) != seen_types.end()) {
        continue;
      }
      seen_types.push_back(object.type);
      locator.reset_counters();
      PreparedObject found;
      // Starting one byte past the true offset forces a search. A recovery must land back on the
      // mapped offset, while giving up is allowed.
      if (!locator.recover_object_offset(handle, offset + 1, data, size, false, found)) continue;
      EXPECT_EQ(found.offset, offset) << "handle " << handle << " type " << object.type;
      ++found_again;
    }
    std::printf("%s: byte scan found %zu of %zu objects (one per type) again\n", name, found_again,
                seen_types.size());
  }
}

// Frames every mapped object of damaged sections: every framing that
// succeeds must lie inside the object data, and recovery must stay bounded.
// The first byte scan frames every position, slow under the sanitizers:
// only the first `byte_scans` failures go through full recovery, the others
// through the candidates.
void frame_all(DwgVersion version, DwgSections& sections, int byte_scans) {
  ObjectLocator locator(version, &sections);
  const std::uint8_t* data = sections.object_data.data();
  const std::uint64_t size = sections.object_data.size();
  for (const auto& [handle, offset] : sections.handle_offsets) {
    PreparedObject object;
    bool ok = locator.prepare_object(data, size, false, offset, object, kStrictFraming) ==
                  FramingError::none &&
              is_own_handle(handle, object.self_handle);
    if (!ok) {
      // The post-decrement gives full recovery only to the first byte_scans failures; with 1, the
      // first failure scans and every later one uses candidates only.
      ok = byte_scans-- > 0
               ? locator.recover_object_offset(handle, offset, data, size, false, object)
               : locator.recover_from_candidates(handle, offset, data, size, false, object);
    }
    if (!ok) continue;
    // The object's MS, UMC and size bytes, counted from its offset, must end within the object
    // data.
    ASSERT_LE(object.offset + object.ms_bytes + object.umc_bytes + object.size_bytes, size);
    ASSERT_LE(object.handle_stream_start, object.size_bits);
    // The handle stream runs from its start to the last bit of the object.
    ASSERT_EQ(object.handle_stream_bits, object.size_bits - object.handle_stream_start);
  }
  // All recoveries together may scan no more than the object data once over.
  EXPECT_LE(locator.total_scanned, size);
}

void exercise(const Bytes& file, int byte_scans) {
  DwgVersion version = DwgVersion::unknown;
  DwgSections sections;
  // A damaged file that fails to load is acceptable; only files that load go on to be framed.
  if (load(file, version, sections).ok()) frame_all(version, sections, byte_scans);
}

TEST(ContainerRobustness, TruncatedSamplesFailCleanly) {
  REQUIRE_SAMPLES();
  for (const auto& path : r14_and_r2000_samples()) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    std::vector<std::size_t> lengths = {0, 1, 5, 6, 0x15, 0x19, 42, 255, 256, 300, 619};
    // Adds 47 evenly spaced cuts: with a 4800-byte file they fall every 100 bytes, from 100 to
    // 4700.
    for (std::size_t i = 1; i < 48; ++i) lengths.push_back(file.size() * i / 48);
    lengths.push_back(file.size() - 1);
    for (const std::size_t length : lengths) {
      const Bytes cut(file.begin(),
                      file.begin() + static_cast<long>(std::min(length, file.size())));
      DwgVersion version = DwgVersion::unknown;
      DwgSections sections;
      // Every cut ends inside or before the object map, which lies last.
      EXPECT_NE(load(cut, version, sections).code, 0) << length;
    }
  }
}

TEST(ContainerRobustness, TruncatedSectionsFrameInsideTheirBounds) {
  REQUIRE_SAMPLES();
  for (const auto& path : r14_and_r2000_samples()) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    DwgVersion version = DwgVersion::unknown;
    DwgSections clean;
    ASSERT_TRUE(load(file, version, clean).ok());
    for (std::size_t i = 0; i < 12; ++i) {
      DwgSections sections;
      sections.object_data_base = clean.object_data_base;
      sections.object_map = clean.object_map;
      // At step i the map keeps i/12 of its bytes and the object data (i+1)/13 of its bytes. Step
      // 0 leaves the map empty, for which code 10 is expected; every other step must parse.
      sections.object_map.resize(clean.object_map.size() * i / 12);
      sections.object_data = clean.object_data;
      sections.object_data.resize(clean.object_data.size() * (i + 1) / 13);
      EXPECT_EQ(parse_object_map(version, sections).code, i == 0 ? 10 : 0);
      // Byte scans run only at steps 0, 4 and 8, bounding the slow full recoveries.
      frame_all(version, sections, i % 4 == 0 ? 1 : 0);
    }
  }
}

TEST(ContainerRobustness, ByteFlipsNeverReadOutOfBounds) {
  REQUIRE_SAMPLES();
  std::mt19937 random(20240611);
  for (const auto& path : r14_and_r2000_samples()) {
    SCOPED_TRACE(path.string());
    const Bytes file = testsupport::read_file(path);
    DwgVersion version = DwgVersion::unknown;
    DwgSections clean;
    ASSERT_TRUE(load(file, version, clean).ok());
    // The map is taken to begin right after the object data, at its base plus its size.
    const std::uint64_t map_start = clean.object_data_base + clean.object_data.size();
    // Flip bytes in the file header, in the object map and anywhere; one
    // damaged map per file goes through a byte scan.
    const struct {
      std::uint64_t begin;
      std::uint64_t length;
      int byte_scans;
    } targets[] = {{0, 0x80, 0}, {map_start, clean.object_map.size(), 1}, {0, file.size(), 0}};
    for (const auto& target : targets) {
      for (int variant = 0; variant < 6; ++variant) {
        Bytes damaged = file;
        // Variant v flips v + 1 bytes. XOR with a value from 1 to 255 always changes the byte.
        for (int flip = 0; flip <= variant; ++flip) {
          const std::uint64_t at = target.begin + random() % target.length;
          damaged[at] ^= static_cast<std::uint8_t>(1 + random() % 255);
        }
        // Only the first variant of each target may use its byte scan.
        exercise(damaged, variant == 0 ? target.byte_scans : 0);
      }
    }
  }
}

}  // namespace
}  // namespace dwg
