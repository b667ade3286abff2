/*
 * Loads the sample drawings and writes seed folders for the fuzz targets. read_samples walks the
 * given folder recursively, reads every .dwg file whole in sorted path order, and keeps only the
 * files whose version detection succeeds. SeedFolder empties its folder when it is built. add
 * writes each distinct content once under a numbered name, and link adds a symbolic link to a
 * sample. Both advance the count that count() reports.
 */
#include "tests/fuzz/seeds/seed_folder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fuzz {

std::vector<Sample> read_samples(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".dwg")
      paths.push_back(entry.path());
  }
  // Sorting fixes the order whatever order the directory walk yields, so the seed numbering
  // repeats from run to run.
  std::sort(paths.begin(), paths.end());
  std::vector<Sample> samples;
  for (const std::filesystem::path& path : paths) {
    Sample sample;
    sample.path = path;
    sample.name = std::filesystem::relative(path, folder).string();
    // This flattens the relative path into one file name, e.g. "r2004/a.dwg" becomes
    // "r2004_a.dwg", which link uses as the link's name.
    std::replace(sample.name.begin(), sample.name.end(), '/', '_');
    std::ifstream in(path, std::ios::binary);
    sample.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A successful detection also fills sample.version; a file it rejects is skipped entirely.
    if (!dwg::detect_dwg_version(sample.bytes.data(), sample.bytes.size(), sample.version).ok()) {
      continue;
    }
    samples.push_back(std::move(sample));
  }
  return samples;
}

SeedFolder::SeedFolder(std::filesystem::path path) : path_(std::move(path)) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

void SeedFolder::add(const std::vector<std::uint8_t>& bytes) {
  std::string content(bytes.begin(), bytes.end());
  // A content already in written_ returns here without writing a file or advancing count_.
  if (!written_.insert(content).second) return;
  char name[16];
  // Names are zero-padded to six digits, e.g. the third seed is "000002"; link also advances
  // count_, so numbers continue after any links.
  std::snprintf(name, sizeof name, "%06zu", count_++);
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write seed " + (path_ / name).string());
}

void SeedFolder::link(const Sample& sample) {
  // An absolute target keeps the link resolving to the sample, since a relative target would be
  // taken from the seed folder.
  std::filesystem::create_symlink(std::filesystem::absolute(sample.path), path_ / sample.name);
  ++count_;
}

}  // namespace fuzz
