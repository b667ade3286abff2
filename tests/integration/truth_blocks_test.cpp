// Blocks and the written features of the sample drawings against the
// authoring program's DXF export of the same drawings.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "cad/color.h"
#include "tests/integration/export_support.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace {

using nlohmann::json;
using testsupport::comparable_name;
using testsupport::for_each_converted;
using testsupport::TruthDrawing;

// The DXF export numbers anonymous and paper-space block names (*D3,
// *Paper_Space0); the DWG stores *D, *Paper_Space, which the reader makes
// unique with the BLOCK handle's digits. Either way the name without its
// trailing digits.
std::string without_number(const std::string& name) {
  if (name.empty() || name.front() != '*') return name;
  std::size_t end = name.size();
  while (end > 1 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  return name.substr(0, end);
}

// R14 block handles differ from the truth's R2000 copy: there a block is
// found by its name.
const cad::Block* find_block(const TruthDrawing& drawing, const json& expected) {
  for (const cad::Block& block : drawing.graph.blocks()) {
    if (drawing.is_r14() ? block.name == comparable_name(drawing, expected.at("name"))
                         : block.block_header_handle == expected.at("block_record")) {
      return &block;
    }
  }
  return nullptr;
}

// A block the DXF export made up: no object of the DWG has its handle
// (R14 drawings are compared by name, but where the truth is the R14 file's
// own, its handles hold too). In R14 the anonymous names are shared (*D, *U).
bool not_comparable(const TruthDrawing& drawing, const json& expected) {
  if (drawing.is_r14() && expected.at("name").get<std::string>().front() == '*') return true;
  return !drawing.parser.sections.handle_offsets.contains(expected.at("block_record"));
}

std::set<std::uint64_t> member_handles(const TruthDrawing& drawing, const cad::Block& block) {
  std::set<std::uint64_t> handles;
  for (const std::int32_t i : block.entity_indices) {
    handles.insert(drawing.graph.entities()[static_cast<std::size_t>(i)].handle);
  }
  return handles;
}

TEST(TruthBlocks, BlocksHaveTheirNamesBasePointsAndMembers) {
  REQUIRE_SAMPLES();
  for_each_converted([](const TruthDrawing& drawing) {
    for (const json& expected : drawing.truth.blocks()) {
      const std::string name = expected.at("name");
      SCOPED_TRACE(name);
      if (not_comparable(drawing, expected)) continue;
      const cad::Block* block = find_block(drawing, expected);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(without_number(block->name), without_number(comparable_name(drawing, name)));
      EXPECT_EQ(block->is_model_space, cad::is_model_space_name(name));
      const auto base = expected.at("base_point");
      EXPECT_NEAR(block->base_point.x, base.at(0).get<double>(), 1e-6);
      EXPECT_NEAR(block->base_point.y, base.at(1).get<double>(), 1e-6);
      EXPECT_NEAR(block->base_point.z, base.at(2).get<double>(), 1e-6);
      // Only some entity kinds are decoded: every decoded member is one of
      // the truth's, in the block the truth puts it in.
      const std::set<std::uint64_t> members = member_handles(drawing, *block);
      const auto truth_members = expected.at("members").get<std::set<std::uint64_t>>();
      if (drawing.is_r14()) {
        EXPECT_LE(members.size(), truth_members.size());
        continue;
      }
      for (const std::uint64_t handle : members)
        EXPECT_EQ(truth_members.count(handle), 1u) << handle;
    }
  });
}

// The truth's entities by handle. It lists the attributes under their insert:
// an attribute's handle gives its insert, whose space and owner it shares.
std::map<std::uint64_t, const json*> entities_by_handle(const TruthDrawing& drawing) {
  std::map<std::uint64_t, const json*> truth;
  for (const json& entity : drawing.truth.entities()) {
    truth[entity.at("handle")] = &entity;
    for (const json& attribute : entity.value("attribs", json::array()))
      truth[attribute.at("handle")] = &entity;
  }
  return truth;
}

bool in_block_unknown_to_truth(const TruthDrawing& drawing, const cad::Entity& entity) {
  if (!entity.in_block || entity.owner_block < 0) return false;
  const cad::Block& block = drawing.graph.blocks()[static_cast<std::size_t>(entity.owner_block)];
  for (const json& expected : drawing.truth.blocks()) {
    if (expected.at("block_record") == block.block_header_handle) return false;
  }
  return true;
}

TEST(TruthBlocks, EntitiesAreInTheTruthsSpaceOrBlock) {
  REQUIRE_SAMPLES();
  for_each_converted([](const TruthDrawing& drawing) {
    const std::map<std::uint64_t, const json*> truth = entities_by_handle(drawing);
    const auto& blocks = drawing.graph.blocks();
    for (const cad::Entity& entity : drawing.graph.entities()) {
      const auto found = truth.find(entity.handle);
      // R14 block-definition handles differ from the truth's.
      if (found == truth.end() && drawing.is_r14()) continue;
      // The DXF export rebuilt a table's anonymous block under other handles.
      if (found == truth.end() && in_block_unknown_to_truth(drawing, entity)) continue;
      ASSERT_NE(found, truth.end()) << entity.handle;
      const json& expected = *found->second;
      const std::string space = expected.at("space");
      SCOPED_TRACE(testing::Message() << entity.handle << " in " << space);
      if (space == "model") {
        EXPECT_FALSE(entity.in_block);
        EXPECT_EQ(entity.space, 1);
      } else if (space == "paper") {
        EXPECT_TRUE(entity.space == 2 || entity.in_block);
      } else if (!drawing.is_r14()) {
        ASSERT_TRUE(entity.in_block);
        ASSERT_GE(entity.owner_block, 0);
        EXPECT_EQ(blocks[static_cast<std::size_t>(entity.owner_block)].block_header_handle,
                  expected.at("owner").get<std::uint64_t>());
      }
    }
  });
}

// A model-space entity of a kind the writer draws at the top level (an
// insert is checked with its members; an empty text draws nothing).
bool is_drawn(const json& entity) {
  static const std::set<std::string> kDrawn = {"LINE",     "CIRCLE", "ARC",   "POINT", "LWPOLYLINE",
                                               "POLYLINE", "TEXT",   "MTEXT", "HATCH"};
  return entity.at("space") == "model" && !entity.value("invisible", false) &&
         kDrawn.count(entity.at("type")) != 0 && entity.value("text", "-") != "";
}

TEST(TruthFeatures, TopLevelFeaturesAreTheDrawnModelSpaceEntitiesWithTheTruthsLayerAndColour) {
  REQUIRE_SAMPLES();
  std::size_t written = 0;
  for_each_converted([&written](const TruthDrawing& drawing) {
    std::map<std::uint64_t, const json*> truth;
    for (const json& entity : drawing.truth.entities()) truth[entity.at("handle")] = &entity;
    const testsupport::ScratchDir dir;
    const auto output = dir / "out.jsonl";
    ASSERT_GE(testsupport::run_export(drawing.path.string(), output.string()).result, 0);
    std::set<std::uint64_t> top_level;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
      const json properties = json::parse(line).at("properties");
      // A block member stands for its insert, and takes the insert's style
      // where it has none of its own (checked with the inserts).
      if (properties.contains("cadInsertHandle")) {
        const auto insert = truth.find(properties.at("cadInsertHandle"));
        ASSERT_NE(insert, truth.end());
        EXPECT_NE(insert->second->at("space"), "paper");
        continue;
      }
      const std::uint64_t handle = properties.at("cadHandle");
      SCOPED_TRACE(handle);
      const auto found = truth.find(handle);
      ASSERT_NE(found, truth.end());
      const json& expected = *found->second;
      EXPECT_EQ(expected.at("space"), "model");
      EXPECT_EQ(properties.at("cadLayer"), comparable_name(drawing, expected.at("layer")));
      EXPECT_EQ(properties.at("cadColor"), testsupport::truth_color(drawing, expected));
      top_level.insert(handle);
      ++written;
    }
    for (const auto& [handle, entity] : truth) {
      if (is_drawn(*entity)) {
        EXPECT_EQ(top_level.count(handle), 1u) << entity->at("type") << " " << handle;
      }
    }
  });
  EXPECT_GT(written, 0u);
}

}  // namespace
