#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "dwg/bits/dwg_version.h"

namespace fuzz {

// One sample drawing, read whole.
struct Sample {
  std::filesystem::path path;
  std::string name;  // its path below the samples folder, '/' as '_'
  std::vector<std::uint8_t> bytes;
  dwg::DwgVersion version = dwg::DwgVersion::unknown;
};

// Every .dwg file below `folder`, in path order; files of no known version
// are left out.
std::vector<Sample> read_samples(const std::filesystem::path& folder);

// A folder of seed files, emptied when opened; each content is written once.
class SeedFolder {
 public:
  explicit SeedFolder(std::filesystem::path path);

  void add(const std::vector<std::uint8_t>& bytes);
  // A link to the sample, which is read where it lies.
  void link(const Sample& sample);
  std::size_t count() const { return count_; }

 private:
  std::filesystem::path path_;
  std::unordered_set<std::string> written_;
  std::size_t count_ = 0;
};

}  // namespace fuzz
