#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/truth.h"

namespace testsupport {

// A sample drawing parsed into its drawing model, beside its truth.
struct TruthDrawing {
  std::filesystem::path path;
  Truth truth;
  dwg::DwgParser parser;
  cad::SceneGraph graph;

  bool is_r14() const { return parser.version == dwg::DwgVersion::r14; }
};

// Calls `check` for every sample drawing with a truth file; every one of
// them must convert. The drawings are parsed once per process, for all the
// tests that check them.
void for_each_converted(const std::function<void(const TruthDrawing&)>& check);

// The truth of an R14 drawing is its R2000 copy's; R14 table names are
// upper case, with '_' for what an R14 name may not hold ("0 @ 1" is "0___1").
std::string comparable_name(const TruthDrawing& drawing, std::string name);

// The colour the truth resolves an entity at the top level to, as the
// writer prints it: its true colour (stored from R2004 on), its index, or
// by layer and by block its layer's.
std::string truth_color(const TruthDrawing& drawing, const nlohmann::json& entity);

// A truth 0xRRGGBB value as the drawing model's colour (bytes red, green,
// blue, alpha in memory).
std::int32_t rgba(std::uint32_t rgb);

}  // namespace testsupport
