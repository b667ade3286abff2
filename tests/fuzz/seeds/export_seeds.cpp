/*
 * Hands every sample, whatever its version, to folder.link as an export seed.
 */
#include "tests/fuzz/seeds/seed_writers.h"

namespace fuzz {

void write_export_seeds(const std::vector<Sample>& samples, SeedFolder& folder) {
  for (const Sample& sample : samples) folder.link(sample);
}

}  // namespace fuzz
