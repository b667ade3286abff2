#pragma once

#include <vector>

#include "tests/fuzz/seeds/seed_folder.h"

namespace fuzz {

// The seeds of each target, from the sample drawings.
void write_export_seeds(const std::vector<Sample>& samples, SeedFolder& folder);
void write_r2004_seeds(const std::vector<Sample>& samples, SeedFolder& folder);
void write_r2007_seeds(const std::vector<Sample>& samples, SeedFolder& folder);
void write_object_map_seeds(const std::vector<Sample>& samples, SeedFolder& folder);
void write_object_seeds(const std::vector<Sample>& samples, SeedFolder& folder);
// Fonts built in the reader's container, one glyph per kind of shape code.
void write_font_seeds(const std::vector<Sample>& samples, SeedFolder& folder);
// Drawing models built by hand.
void write_writer_seeds(const std::vector<Sample>& samples, SeedFolder& folder);

}  // namespace fuzz
