/*
 * Runs the sample drawings through the export and the parser and checks the form of what comes
 * out. Feature lines must keep the writer's member order and draw valid geometry. An entity owned
 * by a dictionary must be neither written nor skipped. Each linetype must be added once, and
 * draw-order tables must name graphic objects with distinct keys. Export tests go through the
 * public entry and read back the written lines. Parser tests call load_file and inspect the
 * parser's sections and sort_keys afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/container/object_locator.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/object_types.h"
#include "tests/integration/export_support.h"
#include "tests/support/json_check.h"
#include "tests/support/samples.h"
#include "tests/support/truth.h"

namespace {

using Names = std::vector<std::string>;

// Must open every properties object in exactly this order.
const Names kFixedProperties = {"cadLayer",       "cadEntityId",          "cadHandle",
                                "cadType",        "cadTypeCode",          "cadColor",
                                "cadLineweight",  "cadColorIndex",        "cadLinetypeScale",
                                "cadOwnerHandle", "cadBlockHeaderHandle", "cadInBlock"};
// May follow the fixed members, each at most once and in this relative order; any of them may be
// missing.
const Names kOptionalProperties = {"cadOriginalLayer", "cadText",         "cadTextHeight",
                                   "cadTextRotation",  "cadTag",          "cadValue",
                                   "cadBlockName",     "cadInsertHandle", "cadAttributes"};

// ordered_json keeps members in the order of the text, so this lists them as written.
Names keys(const nlohmann::ordered_json& object) {
  Names names;
  for (const auto& item : object.items()) names.push_back(item.key());
  return names;
}

// The writer's member order: layer, geometry (type, coordinates), then the
// fixed properties, the optional ones in their order, attribute tags last.
void expect_feature_line(const std::string& line) {
  ASSERT_TRUE(testsupport::is_valid_json(line)) << line;
  ASSERT_EQ(testsupport::member_order(line), (Names{"layer", "geometry", "properties"})) << line;
  const auto feature = nlohmann::ordered_json::parse(line);
  EXPECT_EQ(keys(feature["geometry"]), (Names{"type", "coordinates"})) << line;
  const Names properties = keys(feature["properties"]);
  // Needed before std::equal, which would otherwise read past the end of a shorter list.
  ASSERT_GE(properties.size(), kFixedProperties.size()) << line;
  EXPECT_TRUE(std::equal(kFixedProperties.begin(), kFixedProperties.end(), properties.begin()))
      << line;
  std::size_t next_optional = 0;
  bool attributes_seen = false;
  // Each extra member is searched for only after the last optional member matched, so a repeated
  // or out-of-order member is not found. For example, after cadText (index 1), next_optional is 2,
  // and a later cadOriginalLayer fails unless cadAttributes came first. Once cadAttributes (index
  // 8) matches, next_optional is 9, nothing further can match, and every later member passes as an
  // attribute tag.
  for (std::size_t i = kFixedProperties.size(); i < properties.size(); ++i) {
    const auto found = std::find(kOptionalProperties.begin() + next_optional,
                                 kOptionalProperties.end(), properties[i]);
    if (found != kOptionalProperties.end()) {
      next_optional = static_cast<std::size_t>(found - kOptionalProperties.begin()) + 1;
      attributes_seen = *found == "cadAttributes";
    } else {
      EXPECT_TRUE(attributes_seen) << "unexpected member " << properties[i] << " in " << line;
    }
  }
}

// R14 drawings come first, then 2000 drawings.
std::vector<std::filesystem::path> r14_and_r2000_samples() {
  auto files = testsupport::sample_drawings("r14");
  const auto r2000 = testsupport::sample_drawings("2000");
  files.insert(files.end(), r2000.begin(), r2000.end());
  return files;
}

TEST(ExportSamples, EveryR14AndR2000DrawingConvertsToValidFeatureLines) {
  REQUIRE_SAMPLES();
  const auto files = r14_and_r2000_samples();
  ASSERT_FALSE(files.empty());
  const testsupport::ScratchDir dir;
  std::int32_t total = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    // Folder and stem together, so 2000/Line.dwg writes 2000_Line.jsonl and equal stems in
    // different folders do not collide.
    const auto output =
        dir / (path.parent_path().filename().string() + "_" + path.stem().string() + ".jsonl");
    const testsupport::ExportResult run = testsupport::run_export(path.string(), output.string());
    ASSERT_GE(run.result, 0) << run.message;
    EXPECT_GE(run.skipped, 0);
    const auto lines = testsupport::read_lines(output);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(run.result));
    for (const std::string& line : lines) expect_feature_line(line);
    total += run.result;
  }
  // Guards against samples that pass only because nothing was written.
  EXPECT_GT(total, 0);
}

// Every Polygon ring closes on at least three different positions, so it
// holds at least four; every LineString has two positions or more.
void expect_drawable_geometry(const std::string& line) {
  // Plain json is enough here because member order does not matter, and it can be a std::set key.
  const auto geometry = nlohmann::json::parse(line).at("geometry");
  const auto& coordinates = geometry.at("coordinates");
  if (geometry.at("type") == "LineString") {
    EXPECT_GE(coordinates.size(), 2u) << line;
    return;
  }
  // Geometry types other than LineString and Polygon pass unchecked.
  if (geometry.at("type") != "Polygon") return;
  for (const auto& ring : coordinates) {
    // Distinct positions: the closed triangle [a,b,c,a] has size 4 and 3 distinct positions, so it
    // passes all three checks.
    const std::set<nlohmann::json> positions(ring.begin(), ring.end());
    EXPECT_GE(positions.size(), 3u) << line;
    EXPECT_GE(ring.size(), 4u) << line;
    EXPECT_EQ(ring.front(), ring.back()) << line;
  }
}

TEST(ExportSamples, EveryDrawingWritesRingsOfFourPositionsThatClose) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  std::size_t polygons = 0;
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      SCOPED_TRACE(path.string());
      // One output name is reused for every drawing, and each export replaces it.
      const auto output = dir / "drawing.jsonl";
      const testsupport::ExportResult run = testsupport::run_export(path.string(), output.string());
      ASSERT_GE(run.result, 0) << run.message;
      for (const std::string& line : testsupport::read_lines(output)) {
        expect_drawable_geometry(line);
        // A plain text search that matches only the compact spelling with no spaces. The count
        // makes the test fail if no drawing wrote a polygon.
        polygons += line.find(R"("type":"Polygon")") != std::string::npos;
      }
    }
  }
  EXPECT_GT(polygons, 0u);
}

// 2000/PolyLine2D holds one object of a class it declares an entity class,
// LAYOUTPRINTCONFIG, which a dictionary owns; its truth lists it in no space
// or block. Its model space is empty: nothing written, nothing skipped.
TEST(ExportSamples, AnEntityADictionaryOwnsIsNeitherWrittenNorSkipped) {
  REQUIRE_SAMPLES();
  const auto path = testsupport::samples_dir() / "2000/PolyLine2D.dwg";
  const auto truth = testsupport::Truth::load(testsupport::truth_path(path));
  ASSERT_TRUE(truth);
  for (const auto& entity : truth->entities()) {
    EXPECT_NE(entity.at("handle"), 857);
    EXPECT_NE(entity.at("space"), "model");
  }
  const testsupport::ScratchDir dir;
  const testsupport::ExportResult run =
      testsupport::run_export(path.string(), (dir / "PolyLine2D.jsonl").string());
  // Zero features written and zero skipped: the dictionary-owned entity is not counted as skipped.
  EXPECT_EQ(run.result, 0) << run.message;
  EXPECT_EQ(run.skipped, 0);
}

TEST(ParsedSamples, EveryLinetypeIsAddedOnce) {
  REQUIRE_SAMPLES();
  for (const auto& path : r14_and_r2000_samples()) {
    SCOPED_TRACE(path.string());
    cad::SceneGraph graph;
    dwg::DwgParser parser;
    ASSERT_EQ(parser.load_file(path.string(), graph).code, 0);
    std::set<std::string> names;
    for (const cad::Linetype& linetype : graph.linetypes()) {
      // insert returns false in second when the name is already present.
      EXPECT_TRUE(names.insert(linetype.name).second) << "twice: " << linetype.name;
    }
  }
}

// Draw-order tables name entities of the drawing, each once.
TEST(ParsedSamples, SortKeysNameEntitiesOfTheDrawing) {
  REQUIRE_SAMPLES();
  std::size_t tables_read = 0;
  for (const char* folder : {"r14", "2000", "2004", "2010", "2013", "2018"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      SCOPED_TRACE(path.string());
      cad::SceneGraph graph;
      dwg::DwgParser parser;
      // Drawings that fail to load are left out rather than failing this test.
      if (parser.load_file(path.string(), graph).code != 0) continue;
      const auto& sections = parser.sections;
      // Passed to prepare_object so that objects are framed the way this version needs.
      const bool r2010 = parser.version >= dwg::DwgVersion::r2010;
      // Each entry maps an entity handle to its key. The handle must have an offset, must frame
      // without error and must be of a graphic type.
      for (const auto& [entity, key] : parser.sort_keys) {
        const auto offset = sections.handle_offsets.find(entity);
        ASSERT_NE(offset, sections.handle_offsets.end()) << entity;
        dwg::PreparedObject object;
        ASSERT_EQ(parser.prepare_object(sections.object_data.data(), sections.object_data.size(),
                                        r2010, offset->second, object, dwg::kLenientFraming),
                  dwg::FramingError::none);
        EXPECT_TRUE(dwg::is_graphic_object(sections, object.type))
            << entity << " type " << object.type;
      }
      // As many distinct keys as entries means no two entities share a key.
      std::set<std::int32_t> keys;
      for (const auto& entry : parser.sort_keys) keys.insert(entry.second);
      EXPECT_EQ(keys.size(), parser.sort_keys.size());
      if (!parser.sort_keys.empty()) ++tables_read;
    }
  }
  // At least one drawing must have held a draw-order table, or the checks above ran on nothing.
  EXPECT_GT(tables_read, 0u);
}

}  // namespace
