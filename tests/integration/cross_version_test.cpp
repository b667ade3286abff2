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

// Properties that may differ where the copies' truths differ: the truth's
// keys, and the feature's properties they give.
struct TruthDependent {
  std::vector<const char*> truth_keys;
  std::vector<std::string> properties;
};

const TruthDependent kTruthDependent[] = {
    {{"color", "true_color", "layer_color"}, {"cadColor", "cadColorIndex"}},
    {{"layer"}, {"cadLayer", "cadOriginalLayer"}},
    // The 2000 copy keeps a multiline text's breaks as \P.
    {{"text"}, {"cadText", "cadValue"}},
    // The 2018 copy names a multi-line attribute without a number.
    {{"tag"}, {"cadTag"}},
};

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
    ADD_FAILURE() << copy << ": " << run.message;
    return std::nullopt;
  }
  FeaturesByHandle features;
  for (const std::string& line : testsupport::read_lines(output)) {
    json feature = json::parse(line);
    json& properties = feature.at("properties");
    properties.erase("cadEntityId");  // the entity's index in its own file
    // A second anonymous block of a name takes its BLOCK handle's digits,
    // and which one comes second differs between the copies.
    if (properties.contains("cadBlockName")) {
      std::string name = properties["cadBlockName"];
      while (name.size() > 2 && name.front() == '*' &&
             std::isdigit(static_cast<unsigned char>(name.back())))
        name.pop_back();
      properties["cadBlockName"] = name;
    }
    const json& owner = properties.contains("cadInsertHandle") ? properties["cadInsertHandle"]
                                                               : properties["cadHandle"];
    features[owner.get<std::uint64_t>()].push_back(std::move(feature));
  }
  return features;
}

// The truth's entities by handle, inserts' attributes included, each with
// the colour of its layer as "layer_color".
std::map<std::uint64_t, json> truth_entities(const std::string& copy) {
  const fs::path path =
      testsupport::truth_path(testsupport::samples_dir() / "mixed" / (copy + ".dwg"));
  std::optional<testsupport::Truth> truth = testsupport::Truth::load(path);
  std::map<std::uint64_t, json> entities;
  if (!truth) return entities;
  std::map<std::string, json> layer_colors;
  for (const testsupport::TruthLayer& layer : truth->layers()) {
    layer_colors[layer.name] = {layer.color, layer.true_color.value_or(0)};
  }
  const auto add = [&](const json& entity) {
    json& entry = entities[entity.at("handle").get<std::uint64_t>()] = entity;
    entry["layer_color"] = layer_colors[entity.value("layer", "")];
  };
  for (const json& entity : truth->entities()) {
    add(entity);
    for (const json& attrib : entity.value("attribs", json::array())) add(attrib);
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
// those the two truths hold apart for the feature's handles.
void expect_same_properties(const json& expected, const json& actual,
                            const std::set<std::string>& ignored) {
  json want = expected.at("properties");
  json got = actual.at("properties");
  for (const std::string& key : ignored) {
    want.erase(key);
    got.erase(key);
  }
  EXPECT_EQ(want, got);
  if (ignored.count("cadLayer") == 0) {
    EXPECT_EQ(expected.at("layer"), actual.at("layer"));
  }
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
        const std::uint64_t own = properties.at("cadHandle").get<std::uint64_t>();
        // The 2018 copy places its multi-line attribute elsewhere than the
        // older copies, and so do their truths.
        if (!truths_differ(truth, reference_truth, own, {"insert"})) {
          EXPECT_EQ(expected.at("geometry"), actual.at("geometry")) << expected.dump();
        }
        // R14 layer names, lineweights and colours have forms of their own.
        if (r14) continue;
        std::set<std::string> ignored;
        for (const TruthDependent& dependent : kTruthDependent) {
          if (truths_differ(truth, reference_truth, own, dependent.truth_keys) ||
              truths_differ(truth, reference_truth, handle, dependent.truth_keys)) {
            ignored.insert(dependent.properties.begin(), dependent.properties.end());
          }
        }
        // The copies' truths name a multi-line attribute differently.
        if (truths_differ(truth, reference_truth, handle, {"attribs"})) {
          ignored.insert("cadAttributes");
          for (const json* feature : {&expected, &actual}) {
            const json attributes =
                feature->at("properties").value("cadAttributes", json::object());
            for (const auto& [tag, value] : attributes.items()) ignored.insert(tag);
          }
        }
        expect_same_properties(expected, actual, ignored);
      }
    }
  }
}

}  // namespace
