#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "morlix_dwg.h"

namespace testsupport {

// One call of the public entry.
struct ExportResult {
  std::int32_t result = 0;
  std::int32_t skipped = -7;  // left untouched on failure
  std::string message;
};

inline ExportResult run_export(const std::string& input, const std::string& output) {
  ExportResult run;
  char error[512];
  std::fill(std::begin(error), std::end(error), 'x');
  run.result = morlix_dwg_export(input.c_str(), output.c_str(), &run.skipped, error, sizeof error);
  run.message =
      error[sizeof error - 1] == '\0' ? std::string(error) : std::string("<unterminated>");
  return run;
}

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder of its own for one test's output files, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("morlix_export_") + test->test_suite_name() + "_" + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    // The release and sanitizer trees may run the same test at once.
    // Appended in two steps: GCC 12 misreads `"_" + to_string()` inlined
    // here as an overflowing copy.
    name += '_';
    name += std::to_string(::getpid());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
