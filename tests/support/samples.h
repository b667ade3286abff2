#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Folder of the sample drawings: MORLIX_DWG_SAMPLES, else the default beside
// the project. Empty when absent.
std::filesystem::path samples_dir();

// The .dwg files of one version folder ("r14", "2000", ...), sorted by name.
std::vector<std::filesystem::path> sample_drawings(const std::string& version_folder);

// Reads a whole file; empty when it cannot be read.
std::vector<unsigned char> read_file(const std::filesystem::path& path);

// True when CI=true: missing samples then fail instead of skipping.
bool running_in_ci();

}  // namespace testsupport

// Skips the test when the samples are absent, fails under CI=true.
#define REQUIRE_SAMPLES()                                                      \
  do {                                                                         \
    if (::testsupport::samples_dir().empty()) {                                \
      if (::testsupport::running_in_ci()) FAIL() << "sample drawings missing"; \
      GTEST_SKIP() << "sample drawings missing";                               \
    }                                                                          \
  } while (0)
