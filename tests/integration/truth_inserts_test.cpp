// Inserts of the sample drawings expanded into their blocks' members, with
// their attributes, against the authoring program's DXF export.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/integration/export_support.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace {

using nlohmann::json;
using testsupport::comparable_name;
using testsupport::for_each_converted;
using testsupport::TruthDrawing;

// Lookup tables holding pointers into drawing.truth, valid only while that drawing lives.
struct InsertTruth {
  std::map<std::uint64_t, const json*> entities;  // by handle
  std::map<std::string, const json*> blocks;      // by name
};

// A later entity or block with an equal handle or name overwrites the earlier pointer.
InsertTruth index_truth(const TruthDrawing& drawing) {
  InsertTruth index;
  for (const json& entity : drawing.truth.entities()) index.entities[entity.at("handle")] = &entity;
  for (const json& block : drawing.truth.blocks()) index.blocks[block.at("name")] = &block;
  return index;
}

// The export's EXPECT is non-fatal. After a failed run, whatever lines the output file holds are
// still parsed, one feature per line.
std::vector<json> converted_features(const TruthDrawing& drawing) {
  const testsupport::ScratchDir dir;
  const auto output = dir / "out.jsonl";
  EXPECT_GE(testsupport::run_export(drawing.path.string(), output.string()).result, 0);
  std::vector<json> features;
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) features.push_back(json::parse(line));
  return features;
}

// The truth's attributes of an insert, tag to value.
json truth_attributes(const json& insert) {
  json attributes = json::object();
  // An insert without "attribs" gives an empty object. expect_attributes then requires the written
  // attributes to be empty too.
  if (!insert.contains("attribs")) return attributes;
  for (const json& attrib : insert.at("attribs"))
    attributes[attrib.at("tag").get<std::string>()] = attrib.at("text");
  return attributes;
}

// The same tags with the same values. The R2018 DXF keeps the text of a
// multi-line attribute in an embedded multiline text that the truth does
// not hold (its value is empty there, while the older copies' truths show
// the text): an empty truth value matches any.
void expect_attributes(const json& written, const json& truth) {
  // The sizes are compared first, so a written tag the truth lacks fails even though the loop
  // walks only the truth's tags.
  ASSERT_EQ(written.size(), truth.size()) << written.dump();
  for (const auto& [tag, value] : truth.items()) {
    ASSERT_TRUE(written.contains(tag)) << tag;
    // The truth value must be a string here; get throws otherwise.
    if (!value.get<std::string>().empty()) {
      EXPECT_EQ(written.at(tag), value) << tag;
    }
  }
}

// Where a top-level insert puts a point of its block.
std::array<double, 2> placed(const json& insert, const json& block, const json& point) {
  // The block point is shifted by the base point, scaled per axis, turned by the rotation in
  // degrees, then moved to the insertion point. Example: base (0,0), point (1,0), scale (2,2),
  // rotation 90, insertion (10,10) gives x = 10 + 2·1·cos 90 = 10 and y = 10 + 2·1·sin 90 = 12.
  const double angle = insert.at("rotation").get<double>() * M_PI / 180.0;
  const double sx = insert.at("scale").at(0);
  const double sy = insert.at("scale").at(1);
  const double x = point.at(0).get<double>() - block.at("base_point").at(0).get<double>();
  const double y = point.at(1).get<double>() - block.at("base_point").at(1).get<double>();
  return {
      insert.at("insert").at(0).get<double>() + sx * x * std::cos(angle) - sy * y * std::sin(angle),
      insert.at("insert").at(1).get<double>() + sx * x * std::sin(angle) +
          sy * y * std::cos(angle)};
}

void expect_line_placed(const json& feature, const json& insert, const json& block,
                        const json& line) {
  ASSERT_EQ(feature.at("geometry").at("type"), "LineString");
  const json& coordinates = feature.at("geometry").at("coordinates");
  ASSERT_EQ(coordinates.size(), 2u);
  const char* ends[] = {"start", "end"};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto want = placed(insert, block, line.at(ends[i]));
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const double got = coordinates.at(i).at(axis);
      // The tolerance is relative with an absolute floor. A wanted value of 500 allows 0.05, and a
      // wanted 0.3 allows 1e-4.
      EXPECT_NEAR(got, want[axis], 1e-4 * std::max(1.0, std::fabs(want[axis]))) << ends[i];
    }
  }
}

void check_member_feature(const TruthDrawing& drawing, const InsertTruth& truth,
                          const json& feature) {
  const json& properties = feature.at("properties");
  const std::uint64_t insert_handle = properties.at("cadInsertHandle");
  const std::uint64_t handle = properties.at("cadHandle");
  // Attributes are checked before the R14 return, so every version's members get this check.
  SCOPED_TRACE(testing::Message() << "member " << handle << " of insert " << insert_handle);
  const auto insert = truth.entities.find(insert_handle);
  ASSERT_NE(insert, truth.entities.end());
  const json& insert_json = *insert->second;
  ASSERT_EQ(insert_json.at("type"), "INSERT");
  expect_attributes(properties.value("cadAttributes", json::object()),
                    truth_attributes(insert_json));
  if (drawing.is_r14()) return;  // R14 block-definition handles differ from the truth's
  const auto block_found = truth.blocks.find(insert_json.at("name"));
  ASSERT_NE(block_found, truth.blocks.end()) << insert_json.at("name");
  const json& block = *block_found->second;
  // A member of the block, or an attribute of the insert.
  const json* member = nullptr;
  // A member of the block resolves through the truth's entity table, which must hold it.
  if (block.at("members").get<std::set<std::uint64_t>>().count(handle) != 0) {
    const auto found = truth.entities.find(handle);
    ASSERT_NE(found, truth.entities.end());
    member = found->second;
  }
  // A matching attribute replaces a block member with the same handle, and the last matching
  // attribute wins.
  if (insert_json.contains("attribs")) {
    for (const json& attrib : insert_json.at("attribs")) {
      if (attrib.at("handle") == handle) member = &attrib;
    }
  }
  ASSERT_NE(member, nullptr);
  // Members of nested inserts are still matched above. Layer, colour and placement are checked
  // only for model-space inserts.
  if (insert_json.at("space") != "model") return;  // nested: placed by the outer inserts too
  const std::string member_layer = member->at("layer");
  // A member on layer "0" takes the insert's layer; any other layer stays the member's own.
  const std::string expected_layer =
      member_layer == "0" ? insert_json.at("layer").get<std::string>() : member_layer;
  EXPECT_EQ(properties.at("cadLayer"), comparable_name(drawing, expected_layer));
  // A member by block, or on layer "0" by layer, takes the insert's colour.
  const int member_color = member->at("color");
  // Colour 0 inherits always. Colour 256 inherits only on layer "0", since elsewhere it follows
  // the member's own layer. A member with true_color is left unchecked.
  const bool inherits = member_color == 0 || (member_color == 256 && member_layer == "0");
  if (inherits && !member->contains("true_color")) {
    EXPECT_EQ(properties.at("cadColor"), testsupport::truth_color(drawing, insert_json));
  }
  // placed ignores array spacing, so only single-cell inserts have their lines checked.
  if (member->at("type") == "LINE" && insert_json.at("row_count") == 1 &&
      insert_json.at("column_count") == 1) {
    expect_line_placed(feature, insert_json, block, *member);
  }
}

TEST(TruthInserts, InsertFeaturesAreTheirBlocksMembersPlacedWithTheirAttributes) {
  REQUIRE_SAMPLES();
  std::size_t members = 0;
  for_each_converted([&members](const TruthDrawing& drawing) {
    const InsertTruth truth = index_truth(drawing);
    for (const json& feature : converted_features(drawing)) {
      // Top-level features are ignored; only the members of expanded inserts are checked here.
      if (!feature.at("properties").contains("cadInsertHandle")) continue;
      check_member_feature(drawing, truth, feature);
      ++members;
    }
  });
  // With no member features at all, the test is skipped rather than passed.
  if (members == 0) GTEST_SKIP() << "no insert of the samples is decoded yet";
}

bool has_drawn_member(const InsertTruth& truth, const json& block) {
  static const std::set<std::string> kDrawn = {"LINE", "CIRCLE", "ARC", "POINT"};
  for (const std::uint64_t handle : block.at("members").get<std::vector<std::uint64_t>>()) {
    const auto member = truth.entities.find(handle);
    if (member != truth.entities.end() && kDrawn.count(member->second->at("type")) != 0)
      return true;
  }
  return false;
}

TEST(TruthInserts, EveryModelSpaceInsertOfADrawnBlockIsWritten) {
  REQUIRE_SAMPLES();
  std::size_t inserts = 0;
  for_each_converted([&inserts](const TruthDrawing& drawing) {
    // Drawings whose parse produced no insert, and R14 drawings, are left out of this check.
    bool decoded = false;
    for (const cad::Entity& entity : drawing.graph.entities())
      decoded |= entity.insert() != nullptr;
    if (!decoded || drawing.is_r14()) return;
    const InsertTruth truth = index_truth(drawing);
    std::set<std::uint64_t> written;
    for (const json& feature : converted_features(drawing)) {
      if (feature.at("properties").contains("cadInsertHandle")) {
        written.insert(feature.at("properties").at("cadInsertHandle").get<std::uint64_t>());
      }
    }
    for (const auto& [handle, entity] : truth.entities) {
      if (entity->at("type") != "INSERT" || entity->at("space") != "model") continue;
      // blocks.at throws when the truth lacks the insert's block. Inserts of blocks with no LINE,
      // CIRCLE, ARC or POINT member are not required.
      if (!has_drawn_member(truth, *truth.blocks.at(entity->at("name")))) continue;
      // The set holds each insert handle once, so 1 means at least one member was written.
      EXPECT_EQ(written.count(handle), 1u) << "insert " << handle;
      ++inserts;
    }
  });
  if (inserts == 0) GTEST_SKIP() << "no insert of the samples is decoded yet";
}

}  // namespace
