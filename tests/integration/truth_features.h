#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tests/integration/export_support.h"
#include "tests/support/truth_drawing.h"

namespace testsupport {

// The written features of one conversion of a truth drawing, by handle.
inline std::multimap<std::uint64_t, nlohmann::json> features_by_handle(
    const TruthDrawing& drawing) {
  const ScratchDir dir;
  const auto output = dir / "out.jsonl";
  EXPECT_GE(run_export(drawing.path.string(), output.string()).result, 0);
  std::multimap<std::uint64_t, nlohmann::json> features;
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) {
    nlohmann::json feature = nlohmann::json::parse(line);
    const std::uint64_t handle = feature.at("properties").at("cadHandle");
    features.emplace(handle, std::move(feature));
  }
  return features;
}

// Equal once the truth's value is narrowed to float32.
inline bool same_float(double written, double truth) {
  const double narrowed = static_cast<float>(truth);
  return std::fabs(written - narrowed) <= 1e-6 * std::max(1.0, std::fabs(narrowed));
}

// True for the copies of the rich drawing in mixed/.
inline bool is_mixed(const TruthDrawing& drawing) {
  return drawing.path.parent_path().filename() == "mixed";
}

}  // namespace testsupport
