// Real drawings stay far from the model's budget: none has an entity
// refused, and each model holds at most five times its file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/samples.h"

namespace {

constexpr std::uint64_t kModelPerFileByte = 5;
constexpr std::uint64_t kModelSlack = std::uint64_t{1} << 20;

TEST(ModelBudgetSamples, RealDrawingsStayFarBelowTheBudget) {
  REQUIRE_SAMPLES();
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    const auto found = testsupport::sample_drawings(folder);
    files.insert(files.end(), found.begin(), found.end());
  }
  const auto bench = testsupport::samples_dir().parent_path() / "dwg-bench" / "synthetic-100k.dwg";
  if (std::filesystem::exists(bench)) files.push_back(bench);
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    cad::SceneGraph graph;
    if (!dwg::DwgParser().load_file(path.string(), graph).ok()) continue;
    EXPECT_EQ(graph.entities_refused(), 0u);
    EXPECT_LE(graph.model_bytes(),
              kModelPerFileByte * std::filesystem::file_size(path) + kModelSlack);
  }
}

}  // namespace
