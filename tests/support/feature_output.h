#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "cad/scene_graph.h"
#include "export/drawing_export.h"

namespace testsupport {

// The features of a drawing written into memory the way the export writes them.
struct FeatureOutput {
  std::string bytes;
  std::int32_t written = 0;
  std::int32_t skipped = 0;
  std::string error;
};

inline FeatureOutput write_to_string(const cad::SceneGraph& graph,
                                     const dwg::WriteOptions& options) {
  std::ostringstream out;
  FeatureOutput output;
  output.written = dwg::write_features(graph, out, output.skipped, output.error, options);
  output.bytes = out.str();
  return output;
}

}  // namespace testsupport
