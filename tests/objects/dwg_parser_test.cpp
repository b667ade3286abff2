/*
 * Drives DwgParser end to end on built files. The tests cover the size and version checks,
 * container failures, limits on reading the object map, a two-line R2000 drawing with its
 * synthesized default layer, sort keys, restoring the thread code page, and load_file from disk.
 * Helpers build object images and raw headers, and find_diagnostic looks up a diagnostic by its
 * code. The LoadFile fixture gives each test its own temporary directory and removes it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/code_page.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/object_image.h"
#include "tests/support/object_map_writer.h"
#include "tests/support/r2000_test_image.h"
#include "tests/support/r2004_test_image.h"

namespace dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::BitWriter;
using testsupport::ObjectImage;
using testsupport::put_r2000_u32;
using testsupport::r2000_file;

// Two R2000 LINE objects with handles 0x20 and 0x21; the tests expect them back as entities in
// this order.
ObjectImage two_lines() {
  ObjectImage image;
  image.add(0x20, testsupport::line_object(DwgVersion::r2000, 0x20, 0, 0, 1, 1));
  image.add(0x21, testsupport::line_object(DwgVersion::r2000, 0x21, 2, 2, 3, 3));
  return image;
}

// A zero-filled buffer of the given size whose first six bytes are the version string, enough to
// reach the version and size checks.
Bytes with_version(const char* version, std::size_t size) {
  Bytes file(size, 0);
  std::memcpy(file.data(), version, 6);
  return file;
}

// Returns the first diagnostic with this code, or null when there is none.
const cad::Diagnostic* find_diagnostic(const cad::SceneGraph& graph, const std::string& code) {
  for (const cad::Diagnostic& diagnostic : graph.diagnostics()) {
    if (diagnostic.code == code) return &diagnostic;
  }
  return nullptr;
}

// 255 bytes fails as too small, while 256 bytes reaches the version check. Both failures give code
// 6 and leave version_name empty.
TEST(Parse, RejectsDataTooSmallOrOfAnotherVersion) {
  struct Case {
    const char* name;
    Bytes file;
    std::int32_t code;
    const char* message;
  };
  const Case cases[] = {
      {"255 bytes", with_version("AC1015", 255), 6, "DWG data too small"},
      {"R13", with_version("AC1012", 256), 6, "Unsupported DWG version: AC1012"},
      {"R2.10", with_version("AC2.10", 256), 6, "Unsupported DWG version: AC2.10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DwgParser parser;
    cad::SceneGraph graph;
    const DwgStatus status = parser.parse(c.file.data(), c.file.size(), graph);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.message, c.message);
    EXPECT_TRUE(graph.drawing_info().version_name.empty());
  }
  DwgParser parser;
  cad::SceneGraph graph;
  // Null data is reported as too small even when the size given is large.
  EXPECT_EQ(parser.parse(nullptr, 4096, graph).message, "DWG data too small");
}

TEST(Parse, ContainerFailuresFailTheParse) {
  struct Case {
    const char* name;
    Bytes file;
  };
  // Overwrites the 32-bit word at byte 0x15 of a valid R2000 file with 65, which makes the
  // container unreadable.
  Bytes bad_locator = r2000_file(two_lines());
  put_r2000_u32(bad_locator, 0x15, 65);
  const Case cases[] = {
      {"R2000 locator", bad_locator},
      // A damaged R2004 page header is no empty drawing.
      {"R2004 header", with_version("AC1018", 512)},
      {"R2010 header", with_version("AC1024", 512)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DwgParser parser;
    cad::SceneGraph graph;
    const DwgStatus status = parser.parse(c.file.data(), c.file.size(), graph);
    EXPECT_NE(status.code, 0);
    EXPECT_FALSE(status.message.empty());
    EXPECT_TRUE(graph.entities().empty());
    // Unlike the size and version failures, the version is recognized before the container fails,
    // so version_name is already filled in.
    EXPECT_FALSE(graph.drawing_info().version_name.empty());
  }
}

// An R2004 object map of minimal pairs, each section repeating one run of
// handles, over object data that holds no object: it is read no further
// than 400 bytes of data can hold objects, and recovery collects no more
// candidates.
TEST(Parse, AnObjectMapIsReadNoFurtherThanItsDataHoldsObjects) {
  // 400 bytes allow 400 / 4 = 100 handle offsets, so reading stops after the 2-byte size word and
  // 100 pairs of 2 bytes. That is 202 bytes read, with everything after them counted as cut.
  constexpr std::size_t kDataBytes = 400;
  // 1019 identical pairs per section, repeated over 5 sections, far more than 100.
  const std::vector<std::pair<std::uint64_t, std::int64_t>> run(1019, {1, 1});
  testsupport::MapWriter map;
  for (int i = 0; i < 5; ++i) map.section(run);
  const Bytes map_bytes = map.end().bytes;
  testsupport::R2004TestImage image;
  image.add_section("AcDb:Header", testsupport::section_bytes(40, 1));
  image.add_section("AcDb:Classes", testsupport::section_bytes(40, 2));
  image.add_section("AcDb:Handles", map_bytes, true, 0x4000);
  image.add_section("AcDb:AcDbObjects", Bytes(kDataBytes, 0));
  const Bytes file = image.build();
  DwgParser parser;
  cad::SceneGraph graph;
  const DwgStatus status = parser.parse(file.data(), file.size(), graph);
  EXPECT_EQ(status.message, "No object of the drawing could be read");
  const DwgSections& sections = parser.sections;
  ASSERT_EQ(sections.object_data.size(), kDataBytes);
  EXPECT_EQ(sections.handle_offsets.size(), kDataBytes / 4);
  // Reading stops at the first pair beyond, after the size word and 100 pairs.
  EXPECT_EQ(sections.object_map_reading.bytes_cut, map_bytes.size() - 2 - 2 * kDataBytes / 4);
  ASSERT_TRUE(sections.handle_candidates);
  EXPECT_LE(sections.handle_candidates->size(), kDataBytes / 4);
  // Recovery scans no more bytes than the object data holds.
  EXPECT_LE(parser.locator->total_scanned, kDataBytes);
}

// Lines that carry no layer make the parser add layer "0" with colour -1, set to plot. The
// entities keep layer -1, and one diagnostic records the addition.
TEST(Parse, DecodesAnR2000DrawingAndSynthesizesItsDefaultLayer) {
  const Bytes file = r2000_file(two_lines());
  DwgParser parser;
  cad::SceneGraph graph;
  const DwgStatus status = parser.parse(file.data(), file.size(), graph);
  ASSERT_EQ(status.code, 0) << status.message;
  EXPECT_TRUE(status.message.empty());
  EXPECT_EQ(graph.drawing_info().version_name, "R2000/AC1015");
  ASSERT_EQ(graph.entities().size(), 2u);
  EXPECT_EQ(graph.entities()[1].handle, 0x21u);

  ASSERT_EQ(graph.layers().size(), 1u);
  const cad::Layer& layer = graph.layers()[0];
  EXPECT_EQ(layer.name, "0");
  EXPECT_EQ(layer.color, -1);
  EXPECT_TRUE(layer.plotted);
  EXPECT_EQ(graph.entities()[0].layer, -1);  // entities keep their layer index
  const cad::Diagnostic* synthesized = find_diagnostic(graph, "dwg_default_layer_synthesized");
  ASSERT_NE(synthesized, nullptr);
  EXPECT_EQ(synthesized->category, "Semantic gap");
  EXPECT_EQ(synthesized->count, 1);
  EXPECT_EQ(synthesized->version, "R2000/AC1015");
  EXPECT_EQ(synthesized->area, "LAYER");
}

TEST(Parse, DrawingWithoutEntitiesGetsNoDefaultLayer) {
  ObjectImage image;
  // One object that yields no entity, so no default layer is needed or reported.
  testsupport::ObjectParts parts = testsupport::object_start(DwgVersion::r2000, 82, 0x90, false);
  testsupport::write_object_common(parts.after_size);
  image.add(0x90, parts);
  const Bytes file = r2000_file(image);
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(parser.parse(file.data(), file.size(), graph).code, 0);
  EXPECT_TRUE(graph.layers().empty());
  EXPECT_EQ(find_diagnostic(graph, "dwg_default_layer_synthesized"), nullptr);
}

TEST(Parse, AppliesSortKeysByEntityHandle) {
  const Bytes file = r2000_file(two_lines());
  DwgParser parser;
  // Sort keys are set before parsing and matched by handle: 0x21 gets -5 and 0x20 keeps 0.
  parser.sort_keys[0x21] = -5;
  cad::SceneGraph graph;
  ASSERT_EQ(parser.parse(file.data(), file.size(), graph).code, 0);
  ASSERT_EQ(graph.entities().size(), 2u);
  EXPECT_EQ(graph.entities()[0].sort_key, 0);
  EXPECT_EQ(graph.entities()[1].sort_key, -5);
}

TEST(Parse, RestoresTheThreadCodePage) {
  const Bytes good = r2000_file(two_lines(), 34);
  Bytes bad = good;
  // Writes zero into the word at 0x15, so this copy fails to parse.
  put_r2000_u32(bad, 0x15, 0);
  // The code page is set to 7 before each parse and must still be 7 afterwards, whether the parse
  // succeeded or failed.
  set_current_code_page(7);
  for (const Bytes* file : std::vector<const Bytes*>{&good, &bad}) {
    DwgParser parser;
    cad::SceneGraph graph;
    parser.parse(file->data(), file->size(), graph);
    EXPECT_EQ(current_code_page(), 7);
  }
  // Resets the code page so that later tests on this thread start from the default.
  set_current_code_page(kDefaultCodePage);
}

class LoadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name joins the random seed and the test name, so no two tests or runs share a
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("dwg_parser_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes the bytes under the test directory and returns the full path; write errors are not
  // checked.
  std::string write(const std::string& name, const Bytes& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(LoadFile, ReportsFilesThatCannotBeRead) {
  const std::string missing = (dir_ / "missing.dwg").string();
  struct Case {
    std::string path;
    std::int32_t code;
    std::string message;
  };
  // A missing file and a directory both give code 1, an empty file gives 3, and a 100-byte file is
  // read but fails the size check with 6.
  const Case cases[] = {
      {missing, 1, "Cannot open DWG: " + missing},
      {dir_.string(), 1, "Cannot open DWG: " + dir_.string()},
      {write("empty.dwg", {}), 3, "DWG file is empty"},
      {write("small.dwg", with_version("AC1015", 100)), 6, "DWG data too small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DwgParser parser;
    cad::SceneGraph graph;
    const DwgStatus status = parser.load_file(c.path, graph);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.message, c.message);
  }
}

// load_file keeps the object data in the file image it read; parse copies it
// out of the caller's bytes. Both give the same drawing.
TEST_F(LoadFile, ParsesTheWholeFileAsParseDoes) {
  const Bytes file = r2000_file(two_lines());
  const std::string path = write("lines.dwg", file);
  DwgParser loader;
  cad::SceneGraph loaded;
  ASSERT_EQ(loader.load_file(path, loaded).code, 0);
  DwgParser parser;
  cad::SceneGraph parsed;
  ASSERT_EQ(parser.parse(file.data(), file.size(), parsed).code, 0);
  ASSERT_EQ(loaded.entities().size(), 2u);
  ASSERT_EQ(parsed.entities().size(), 2u);
  // The two graphs must match entity by entity, in handle and in both line endpoints.
  for (std::size_t i = 0; i < 2; ++i) {
    const cad::Entity& a = loaded.entities()[i];
    const cad::Entity& b = parsed.entities()[i];
    EXPECT_EQ(a.handle, b.handle);
    ASSERT_NE(a.line(), nullptr);
    ASSERT_NE(b.line(), nullptr);
    EXPECT_EQ(a.line()->start, b.line()->start);
    EXPECT_EQ(a.line()->end, b.line()->end);
  }
}

}  // namespace
}  // namespace dwg
