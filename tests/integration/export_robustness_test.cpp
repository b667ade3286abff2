/*
 * Feeds damaged copies of every sample drawing in one version folder through the public export
 * entry and checks that it never makes up output. One test cuts each file, first at four fixed
 * lengths and then at random ones, and requires every line written to appear in the undamaged
 * file's export. The other test XORs single bits at random positions and only requires either a
 * failure with a message or valid feature lines. All attempts reuse the same two file names in one
 * scratch folder, so they run one after another. The random engines have fixed seeds, so each run
 * draws the same damage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/integration/export_support.h"
#include "tests/support/json_check.h"
#include "tests/support/samples.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Cuts and flip rounds per drawing of a version folder. A damaged paged
// drawing mostly ends in the object loop's byte-scan recovery, its slowest
// path, so those folders take fewer flip rounds to keep the run short.
struct DamagePlan {
  const char* folder;
  int truncations;
  int flip_rounds;
};

// gtest calls this to print the parameter in failure output, so a failing case shows only its
// folder name.
void PrintTo(const DamagePlan& plan, std::ostream* out) {
  *out << plan.folder;
}

// Positions and bits are drawn independently, so two draws of the same byte and bit cancel each
// other out.
constexpr int kFlipsPerRound = 8;

void write_drawing_file(const std::filesystem::path& path, const Bytes& bytes) {
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the export reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Converts `bytes`; either a failure with a message or valid feature lines.
std::vector<std::string> convert_damaged(const testsupport::ScratchDir& dir, const Bytes& bytes) {
  const auto input = dir / "damaged.dwg";
  const auto output = dir / "damaged.jsonl";
  // Without this, a file left by an earlier attempt could be read back as this attempt's output.
  std::filesystem::remove(output);
  write_drawing_file(input, bytes);
  const testsupport::ExportResult run = testsupport::run_export(input.string(), output.string());
  // A negative result is a failure: it must carry a message, and no lines are read.
  if (run.result < 0) {
    EXPECT_FALSE(run.message.empty());
    return {};
  }
  const auto lines = testsupport::read_lines(output);
  // A non-negative result is the feature count, so the file must hold exactly that many lines,
  // each valid JSON.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(run.result));
  for (const std::string& line : lines) EXPECT_TRUE(testsupport::is_valid_json(line)) << line;
  return lines;
}

std::set<std::string> original_lines(const testsupport::ScratchDir& dir,
                                     const std::filesystem::path& drawing) {
  const auto output = dir / "original.jsonl";
  const testsupport::ExportResult run = testsupport::run_export(drawing.string(), output.string());
  EXPECT_GE(run.result, 0) << run.message;
  const auto lines = testsupport::read_lines(output);
  // Kept as a set so membership is a count of 0 or 1; duplicate lines collapse into one.
  return {lines.begin(), lines.end()};
}

class ExportRobustness : public ::testing::TestWithParam<DamagePlan> {};

// A cut file loses data: it either fails or writes only what the whole file
// writes, never something made up.
TEST_P(ExportRobustness, TruncatedDrawingsFailOrWriteNothingNew) {
  REQUIRE_SAMPLES();
  const DamagePlan& plan = GetParam();
  const auto files = testsupport::sample_drawings(plan.folder);
  ASSERT_FALSE(files.empty());
  const testsupport::ScratchDir dir;
  std::mt19937 random(20240611);
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const Bytes whole = testsupport::read_file(path);
    const std::set<std::string> expected = original_lines(dir, path);
    // Lengths run from 0 to size - 1, so every random cut loses at least the last byte.
    std::uniform_int_distribution<std::size_t> length(0, whole.size() - 1);
    for (int i = 0; i < plan.truncations; ++i) {
      // The first four cuts are fixed and the rest are random; for example, i = 2 keeps 257 bytes.
      const std::size_t size =
          i < 4 ? std::size_t{255} + static_cast<std::size_t>(i) : length(random);
      SCOPED_TRACE(size);
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      for (const std::string& line : convert_damaged(dir, cut)) {
        // Every line from the cut file must be one the whole file writes.
        EXPECT_EQ(expected.count(line), 1u) << line;
      }
    }
  }
}

TEST_P(ExportRobustness, FlippedBytesConvertOrFailWithAMessage) {
  REQUIRE_SAMPLES();
  const DamagePlan& plan = GetParam();
  const auto files = testsupport::sample_drawings(plan.folder);
  ASSERT_FALSE(files.empty());
  const testsupport::ScratchDir dir;
  std::mt19937 random(7);
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const Bytes whole = testsupport::read_file(path);
    std::uniform_int_distribution<std::size_t> position(0, whole.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int round = 0; round < plan.flip_rounds; ++round) {
      // Each round starts again from the undamaged bytes, so the flips never pile up across
      // rounds.
      Bytes damaged = whole;
      for (int i = 0; i < kFlipsPerRound; ++i) {
        damaged[position(random)] ^= static_cast<std::uint8_t>(1u << bit(random));
      }
      // The return value is not needed: the expectations inside convert_damaged are the check.
      convert_damaged(dir, damaged);
    }
  }
}

// R14 and 2000 get 32 cuts and 32 rounds. Later folders get 16 cuts and 2 rounds. The lambda turns
// the folder into the test-name suffix, as in Folders/ExportRobustness.X/r14.
INSTANTIATE_TEST_SUITE_P(Folders, ExportRobustness,
                         ::testing::Values(DamagePlan{"r14", 32, 32}, DamagePlan{"2000", 32, 32},
                                           DamagePlan{"2004", 16, 2}, DamagePlan{"2007", 16, 2},
                                           DamagePlan{"2010", 16, 2}, DamagePlan{"2013", 16, 2},
                                           DamagePlan{"2018", 16, 2}),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
