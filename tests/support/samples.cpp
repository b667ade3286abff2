/*
 * Locates the optional sample drawings, lists and reads them, and reports whether missing samples
 * should fail the run instead of skipping it.
 */
#include "tests/support/samples.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace testsupport {

std::filesystem::path samples_dir() {
  const char* env = std::getenv("MORLIX_DWG_SAMPLES");
  // An unset or empty MORLIX_DWG_SAMPLES falls back to the compiled-in default.
  std::filesystem::path dir = (env != nullptr && *env != '\0') ? env : MORLIX_SAMPLES_DEFAULT;
  // The error_code overload keeps a missing or unreadable folder from throwing and yields an empty
  // path instead.
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path{};
}

bool running_in_ci() {
  const char* ci = std::getenv("CI");
  // Only the exact string "true" counts; "1" or "TRUE" do not.
  return ci != nullptr && std::string_view(ci) == "true";
}

std::vector<std::filesystem::path> sample_drawings(const std::string& version_folder) {
  std::vector<std::filesystem::path> files;
  const auto root = samples_dir();
  if (root.empty()) return files;
  // A missing version folder ends the loop quietly and leaves the list empty.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root / version_folder, ec)) {
    if (entry.path().extension() == ".dwg") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<unsigned char> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
