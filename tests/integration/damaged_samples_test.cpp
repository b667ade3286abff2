#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dwg/container/r2004_codecs.h"
#include "dwg/container/r2004_container.h"
#include "export/drawing_export.h"
#include "tests/integration/export_support.h"
#include "tests/support/samples.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void damaged_put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t damaged_u32(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

// Points the masked file header's page-map address at a system page header
// written at `page`, which claims 0xFFFFFFFF decompressed bytes and the
// rest of the file as its compressed data: 26 changed bytes.
void point_page_map_at(Bytes& file, std::size_t page) {
  constexpr std::size_t kHeader = 0x80;
  constexpr std::size_t kAddress = 0x54;
  std::uint8_t plain[108];
  dwg::unmask_r2004_header(file.data() + kHeader, plain, sizeof plain);
  const std::uint64_t address = page - 0x100;
  for (int i = 0; i < 6; ++i) plain[kAddress + i] = static_cast<std::uint8_t>(address >> (8 * i));
  // Masking is its own inverse.
  dwg::unmask_r2004_header(plain, file.data() + kHeader, sizeof plain);
  damaged_put_u32(file, page, 0x41630E3B);
  damaged_put_u32(file, page + 4, 0xFFFFFFFF);
  damaged_put_u32(file, page + 8, static_cast<std::uint32_t>(file.size() - page - 20));
  damaged_put_u32(file, page + 12, 2);
}

// Zero-fills the object data of an R2000 file: from the end of the classes
// to the object map, as its section locators place them.
void wipe_r2000_object_data(Bytes& file) {
  std::size_t classes_end = 0;
  std::size_t map_start = 0;
  for (std::uint32_t i = 0; i < damaged_u32(file, 0x15); ++i) {
    const std::size_t record = 0x19 + 9 * i;
    if (file[record] == 1)
      classes_end = damaged_u32(file, record + 1) + damaged_u32(file, record + 5);
    if (file[record] == 2) map_start = damaged_u32(file, record + 1);
  }
  ASSERT_LT(classes_end, map_start);
  std::fill(file.begin() + static_cast<long>(classes_end),
            file.begin() + static_cast<long>(map_start), 0);
}

void flip(Bytes& file, std::size_t at) {
  file[at] ^= 0xFF;
}

enum class Outcome {
  recovered,     // as many features as the sound file, the lost objects skipped
  objects_lost,  // nothing written, the lost objects skipped
  fails,         // -1 with `message`
};

struct DamageCase {
  const char* what;
  const char* sample;
  std::function<void(Bytes&)> damage;
  Outcome outcome;
  const char* message = "";
};

testsupport::ExportResult damaged_export(const testsupport::ScratchDir& dir, const Bytes& bytes) {
  const auto input = dir / "damaged.dwg";
  const auto output = dir / "damaged.jsonl";
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return testsupport::run_export(input.string(), output.string());
}

// Damage that once made the conversion slow or huge, or passed a damaged
// drawing off as an empty one.
TEST(DamagedSamples, RecoverCountOrFail) {
  REQUIRE_SAMPLES();
  const DamageCase cases[] = {
      // Recovery by byte scan finds every feature again, as it did before
      // with one scan per damaged object.
      {"an object page of mixed/2010 flipped", "mixed/2010.dwg",
       [](Bytes& file) { flip(file, 245786); }, Outcome::recovered},
      {"the object map of 2013/Line cut after its first entries", "2013/Line.dwg",
       [](Bytes& file) { flip(file, 5600); }, Outcome::objects_lost},
      // A section size of 15361 ends the map early, before the line: the
      // objects after it are found in the object data, but for one that is
      // there twice, an old copy and the current one.
      {"the object map of 2013/Line ending early", "2013/Line.dwg",
       [](Bytes& file) { flip(file, 5443); }, Outcome::recovered},
      {"the object map of 2013/Line with no entry left", "2013/Line.dwg",
       [](Bytes& file) { flip(file, 5440); }, Outcome::fails,
       "No object of the drawing could be read"},
      {"no object of 2000/Line frames", "2000/Line.dwg", wipe_r2000_object_data, Outcome::fails,
       "No object of the drawing could be read"},
      {"the page map of mixed/2004 claiming 4 GiB", "mixed/2004.dwg",
       [](Bytes& file) { point_page_map_at(file, 0x1000); }, Outcome::fails,
       "Fallback: no sections found"},
  };
  const testsupport::ScratchDir dir;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes sound = testsupport::read_file(testsupport::samples_dir() / c.sample);
    ASSERT_FALSE(sound.empty());
    Bytes damaged = sound;
    c.damage(damaged);
    const testsupport::ExportResult before = damaged_export(dir, sound);
    ASSERT_GT(before.result, 0);
    const testsupport::ExportResult run = damaged_export(dir, damaged);
    switch (c.outcome) {
      case Outcome::recovered:
        EXPECT_EQ(run.result, before.result);
        EXPECT_GT(run.skipped, before.skipped);
        break;
      case Outcome::objects_lost:
        EXPECT_EQ(run.result, 0);
        EXPECT_GT(run.skipped, before.skipped);
        break;
      case Outcome::fails:
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.message, c.message);
        break;
    }
  }
}

// Gives the second object-map section of an R14 or R2000 file, which keeps
// its map as it is, the size `size`: one above the bound, or 0, the size of
// the map's last section, ends the map there.
void end_map_at_second_section(Bytes& file, std::uint16_t size) {
  std::size_t map = 0;
  for (std::uint32_t i = 0; i < damaged_u32(file, 0x15); ++i) {
    const std::size_t record = 0x19 + 9 * i;
    if (file[record] == 2) map = damaged_u32(file, record + 1);
  }
  const std::size_t second = map + (std::size_t{file[map]} << 8 | file[map + 1]) + 2;
  ASSERT_LT(second + 1, file.size());
  file[second] = static_cast<std::uint8_t>(size >> 8);
  file[second + 1] = static_cast<std::uint8_t>(size);
}

struct ImageExport {
  std::int32_t written = 0;
  std::int32_t skipped = 0;
  std::string lines;
};

ImageExport export_in_memory(const Bytes& image) {
  ImageExport result;
  std::ostringstream out;
  std::string error;
  result.written = dwg::export_image(image.data(), image.size(), out, result.skipped, error);
  result.lines = out.str();
  return result;
}

// The objects of the map's lost sections lie between those it still lists:
// found there again, they are written as from the sound file.
TEST(DamagedSamples, ObjectsAfterAnEarlyEndOfTheMapAreWrittenAgain) {
  REQUIRE_SAMPLES();
  for (const char* sample : {"mixed/2000.dwg", "mixed/r14.dwg"}) {
    const Bytes sound = testsupport::read_file(testsupport::samples_dir() / sample);
    ASSERT_FALSE(sound.empty());
    const ImageExport before = export_in_memory(sound);
    ASSERT_GT(before.written, 0);
    for (const std::uint16_t size : {0xFFFF, 0}) {
      SCOPED_TRACE(testing::Message() << sample << ", second section of size " << size);
      Bytes damaged = sound;
      end_map_at_second_section(damaged, size);
      const ImageExport run = export_in_memory(damaged);
      EXPECT_EQ(run.written, before.written);
      EXPECT_EQ(run.skipped, before.skipped);
      EXPECT_TRUE(run.lines == before.lines);
    }
  }
}

// The damaged page map reads as no more entries than pages fit in the file.
TEST(DamagedSamples, PageMapStaysWithinTheFile) {
  REQUIRE_SAMPLES();
  Bytes file = testsupport::read_file(testsupport::samples_dir() / "mixed/2004.dwg");
  ASSERT_FALSE(file.empty());
  point_page_map_at(file, 0x1000);
  dwg::R2004Container container;
  ASSERT_TRUE(container.read_r2004_file_header(file.data(), file.size()).ok());
  ASSERT_TRUE(container.read_page_map(file.data(), file.size()).ok());
  EXPECT_LE(container.page_map().size(), file.size() / 32);
}

}  // namespace
