// A drawing converts to the same bytes every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/integration/export_support.h"
#include "tests/support/samples.h"

namespace {

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(Determinism, EveryMixedCopyConvertsToTheSameBytesTwice) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  for (const auto& entry :
       std::filesystem::directory_iterator(testsupport::samples_dir() / "mixed")) {
    if (entry.path().extension() != ".dwg") continue;
    SCOPED_TRACE(entry.path().string());
    const auto first = dir / "first.jsonl";
    const auto second = dir / "second.jsonl";
    const int written = testsupport::run_export(entry.path().string(), first.string()).result;
    ASSERT_GE(written, 0);
    ASSERT_EQ(testsupport::run_export(entry.path().string(), second.string()).result, written);
    EXPECT_GT(written, 0);
    EXPECT_EQ(file_bytes(first), file_bytes(second));
  }
}

}  // namespace
