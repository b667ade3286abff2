// One drawing saved in every version converts to the same features: the
// mixed/ copies against the newest one, feature by feature.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/integration/export_support.h"
#include "tests/support/samples.h"
#include "tests/support/truth.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const kReference = "2018";
const char* const kOtherCopies[] = {"r14", "2000", "2004", "2007", "2010", "2013"};

// Properties that name a colour or a layer, which may differ where the
// copies' truths differ.
const std::set<std::string> kColorKeys = {"cadColor", "cadColorIndex"};
const std::set<std::string> kLayerKeys = {"cadLayer", "cadOriginalLayer"};

// The features of one copy by the handle they are written for (the insert
// they belong to, else their own), in output order; nothing when the copy
// does not convert.
using FeaturesByHandle = std::map<std::uint64_t, std::vector<json>>;

std::optional<FeaturesByHandle> convert_copy(const testsupport::ScratchDir& dir,
                                             const std::string& copy) {
  const fs::path input = testsupport::samples_dir() / "mixed" / (copy + ".dwg");
  const fs::path output = dir / (copy + ".jsonl");
  const testsupport::ExportResult run = testsupport::run_export(input.string(), output.string());
  if (run.result < 0) {
    EXPECT_NE(run.message.find("not supported yet"), std::string::npos) << copy << run.message;
    return std::nullopt;
  }
  FeaturesByHandle features;
  for (const std::string& line : testsupport::read_lines(output)) {
    json feature = json::parse(line);
    json& properties = feature.at("properties");
    properties.erase("cadEntityId");  // the entity's index in its own file
    const json& owner = properties.contains("cadInsertHandle") ? properties["cadInsertHandle"]
                                                               : properties["cadHandle"];
    features[owner.get<std::uint64_t>()].push_back(std::move(feature));
  }
  return features;
}

// The truth's entities by handle, inserts' attributes included.
std::map<std::uint64_t, json> truth_entities(const std::string& copy) {
  const fs::path path =
      testsupport::truth_path(testsupport::samples_dir() / "mixed" / (copy + ".dwg"));
  std::optional<testsupport::Truth> truth = testsupport::Truth::load(path);
  std::map<std::uint64_t, json> entities;
  if (!truth) return entities;
  for (const json& entity : truth->entities()) {
    entities[entity.at("handle").get<std::uint64_t>()] = entity;
    for (const json& attrib : entity.value("attribs", json::array())) {
      entities[attrib.at("handle").get<std::uint64_t>()] = attrib;
    }
  }
  return entities;
}

bool truths_differ(const std::map<std::uint64_t, json>& a, const std::map<std::uint64_t, json>& b,
                   std::uint64_t handle, const std::vector<const char*>& keys) {
  const auto ia = a.find(handle);
  const auto ib = b.find(handle);
  if (ia == a.end() || ib == b.end()) return true;
  for (const char* key : keys) {
    if (ia->second.value(key, json()) != ib->second.value(key, json())) return true;
  }
  return false;
}

// The properties of `actual` that must equal those of `expected`: all but
// the colour or layer ones where the two truths differ for the feature's
// handles.
void expect_same_properties(const json& expected, const json& actual, bool colors_differ,
                            bool layers_differ) {
  json want = expected.at("properties");
  json got = actual.at("properties");
  for (const std::set<std::string>* keys :
       {colors_differ ? &kColorKeys : nullptr, layers_differ ? &kLayerKeys : nullptr}) {
    if (keys == nullptr) continue;
    for (const std::string& key : *keys) {
      want.erase(key);
      got.erase(key);
    }
  }
  if (layers_differ) {
    EXPECT_EQ(want.size(), got.size());
  } else {
    EXPECT_EQ(expected.at("layer"), actual.at("layer"));
  }
  EXPECT_EQ(want, got);
}

TEST(CrossVersion, EveryCopyWritesTheFeaturesOfTheNewest) {
  REQUIRE_SAMPLES();
  testsupport::ScratchDir dir;
  const std::optional<FeaturesByHandle> reference = convert_copy(dir, kReference);
  ASSERT_TRUE(reference.has_value());
  const std::map<std::uint64_t, json> reference_truth = truth_entities(kReference);
  for (const char* const copy_name : kOtherCopies) {
    const std::string copy = copy_name;
    SCOPED_TRACE(copy);
    const std::optional<FeaturesByHandle> features = convert_copy(dir, copy);
    if (!features) continue;
    const bool r14 = copy == "r14";
    const std::map<std::uint64_t, json> truth = truth_entities(copy);
    std::set<std::uint64_t> handles;
    for (const auto& [handle, list] : *reference) handles.insert(handle);
    for (const auto& [handle, list] : *features) handles.insert(handle);
    for (const std::uint64_t handle : handles) {
      SCOPED_TRACE("handle " + std::to_string(handle));
      const auto want = reference->find(handle);
      const auto got = features->find(handle);
      // Only what the truths hold apart may be missing from one copy.
      if (want == reference->end() || got == features->end()) {
        EXPECT_TRUE(truth.count(handle) == 0 || reference_truth.count(handle) == 0);
        continue;
      }
      ASSERT_EQ(want->second.size(), got->second.size());
      for (std::size_t i = 0; i < want->second.size(); ++i) {
        const json& expected = want->second[i];
        const json& actual = got->second[i];
        const json& properties = expected.at("properties");
        std::vector<std::uint64_t> related = {properties.at("cadHandle").get<std::uint64_t>(),
                                              handle};
        // The 2018 copy places its multi-line attribute elsewhere than the
        // older copies, and so do their truths.
        const std::uint64_t own = related.front();
        if (!truths_differ(truth, reference_truth, own, {"insert"})) {
          EXPECT_EQ(expected.at("geometry"), actual.at("geometry")) << expected.dump();
        }
        // R14 layer names, lineweights and colours have forms of their own.
        if (r14) continue;
        bool colors_differ = false;
        bool layers_differ = false;
        for (const std::uint64_t h : related) {
          colors_differ |= truths_differ(truth, reference_truth, h, {"color", "true_color"});
          layers_differ |= truths_differ(truth, reference_truth, h, {"layer"});
        }
        expect_same_properties(expected, actual, colors_differ, layers_differ);
      }
    }
  }
}

}  // namespace
