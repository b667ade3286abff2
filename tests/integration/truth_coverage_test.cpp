// Nothing of model space is dropped unseen: each visible model-space entity
// of the truth is written, or counted among the skipped ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/integration/export_support.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace truth_coverage {

using nlohmann::json;
using testsupport::TruthDrawing;

// The handles one conversion wrote: top-level features by their own, the
// members of an insert by the insert's.
struct Written {
  // Handles of features without a cadInsertHandle, taken from their cadHandle. Several features
  // with one handle collapse into a single entry.
  std::set<std::uint64_t> top_level;
  // Handles of the inserts that had at least one member feature written. It does not show that
  // every member of the insert was written.
  std::set<std::uint64_t> inserts;
  // The export run's own count of entities it skipped. It is compared only as a number, not
  // matched against particular handles.
  std::int32_t skipped = 0;
};

// The EXPECT is non-fatal, so even after a failed run the output file is still read and whatever
// lines it holds are collected.
Written convert(const TruthDrawing& drawing) {
  const testsupport::ScratchDir dir;
  const auto output = dir / "out.jsonl";
  const testsupport::ExportResult run =
      testsupport::run_export(drawing.path.string(), output.string());
  EXPECT_GE(run.result, 0) << run.message;
  Written written;
  written.skipped = run.skipped;
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) {
    const json properties = json::parse(line).at("properties");
    // A member feature carries its insert's handle and is filed under that. Member features
    // therefore never count as top-level writes of their own cadHandle.
    if (properties.contains("cadInsertHandle")) {
      written.inserts.insert(properties.at("cadInsertHandle").get<std::uint64_t>());
    } else {
      written.top_level.insert(properties.at("cadHandle").get<std::uint64_t>());
    }
  }
  return written;
}

// An INSERT counts as written if any of its members was written under its handle. Any other entity
// counts only if its own handle appears top-level.
bool was_written(const Written& written, const json& entity) {
  const std::uint64_t handle = entity.at("handle");
  return written.top_level.count(handle) != 0 ||
         (entity.at("type") == "INSERT" && written.inserts.count(handle) != 0);
}

TEST(TruthCoverage, EveryVisibleModelSpaceEntityIsWrittenOrSkipped) {
  REQUIRE_SAMPLES();
  // Summed over all drawings, so the final check fails when no drawing gave any visible
  // model-space entity.
  std::size_t entities = 0;
  testsupport::for_each_converted([&entities](const TruthDrawing& drawing) {
    const Written written = convert(drawing);
    std::int32_t unwritten = 0;
    std::string which;
    for (const json& entity : drawing.truth.entities()) {
      // A missing "invisible" key counts as visible.
      if (entity.at("space") != "model" || entity.value("invisible", false)) continue;
      ++entities;
      if (was_written(written, entity)) continue;
      ++unwritten;
      which += " " + entity.at("type").get<std::string>() + " " +
               std::to_string(entity.at("handle").get<std::uint64_t>());
    }
    // Counts, not identities, are compared. For example, 2 unwritten entities with 3 skipped pass.
    // The collected handles appear only in the failure message.
    EXPECT_GE(written.skipped, unwritten) << "not written:" << which;
  });
  EXPECT_GT(entities, 0u);
}

}  // namespace truth_coverage
