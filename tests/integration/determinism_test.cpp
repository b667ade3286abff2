// A drawing converts to the same bytes every time, from its file or from its
// image in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/drawing_export.h"
#include "tests/integration/export_support.h"
#include "tests/support/samples.h"

namespace {

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The feature lines of the file image converted in memory, as the fuzz target runs it.
std::string image_export(const std::filesystem::path& path, std::int32_t& written) {
  const std::vector<unsigned char> image = testsupport::read_file(path);
  std::ostringstream out;
  std::int32_t skipped = 0;
  std::string error;
  written = dwg::export_image(image.data(), image.size(), out, skipped, error);
  return out.str();
}

TEST(Determinism, EveryMixedCopyConvertsToTheSameBytesTwiceAndInMemory) {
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
    std::int32_t in_memory = -1;
    EXPECT_EQ(image_export(entry.path(), in_memory), file_bytes(first));
    EXPECT_EQ(in_memory, written);
  }
}

}  // namespace
