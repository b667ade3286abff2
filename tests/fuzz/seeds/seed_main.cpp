// Writes the seeds of the fuzz targets named on the command line, each into
// the folder of its name under OUT, from the sample drawings under SAMPLES.
// Usage: morlix-fuzz-seeds SAMPLES OUT TARGET...
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>

#include "tests/fuzz/seeds/seed_folder.h"
#include "tests/fuzz/seeds/seed_writers.h"

namespace {

struct SeedTarget {
  const char* name;
  void (*write)(const std::vector<fuzz::Sample>&, fuzz::SeedFolder&);
};

constexpr SeedTarget kTargets[] = {
    {"export", fuzz::write_export_seeds}, {"r2004", fuzz::write_r2004_seeds},
    {"r2007", fuzz::write_r2007_seeds},   {"object-map", fuzz::write_object_map_seeds},
    {"object", fuzz::write_object_seeds}, {"font", fuzz::write_font_seeds},
    {"writer", fuzz::write_writer_seeds},
};

const SeedTarget* find_target(const char* name) {
  for (const SeedTarget& target : kTargets) {
    if (std::strcmp(target.name, name) == 0) return &target;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SAMPLES OUT TARGET...\n", argv[0]);
    return 2;
  }
  try {
    const std::vector<fuzz::Sample> samples = fuzz::read_samples(argv[1]);
    for (int i = 3; i < argc; ++i) {
      const SeedTarget* target = find_target(argv[i]);
      if (target == nullptr) {
        std::fprintf(stderr, "unknown fuzz target: %s\n", argv[i]);
        return 2;
      }
      fuzz::SeedFolder folder(std::filesystem::path(argv[2]) / target->name);
      target->write(samples, folder);
      std::printf("%s: %zu seeds\n", target->name, folder.count());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
