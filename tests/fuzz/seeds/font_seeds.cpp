#include <cstdint>
#include <vector>

#include "tests/fuzz/seeds/seed_writers.h"
#include "tests/support/font_files.h"

namespace fuzz {

namespace {

// One glyph per group of shape codes, the last using the first as its
// subshape.
std::vector<testsupport::FontGlyph> shape_code_glyphs() {
  return {
      // pen down and a line, pen up and a move, a move drawn
      {65, {1, 10, 0, 2, 0, 10, 8, 0xF6, 0, 0}},
      // scale down and up, push, a line, pop, a move
      {66, {3, 2, 0, 4, 3, 0, 5, 1, 5, 5, 6, 8, 3, 3, 0}},
      // a list of moves and a list of bulged moves
      {67, {9, 1, 1, 2, 2, 0, 0, 13, 5, 5, 20, 3, 0, 0, 0, 0, 0}},
      // an octant arc with start and end offsets, a fractional arc, an
      // octant arc
      {68, {1, 0, 0, 10, 0x0B, 20, 0, 4, 8, 11, 0, 64, 0, 40, 1, 10, 2, 16, 0, 0}},
      // a bulge arc, the subshape 65, a no-op and skipped codes
      {69, {1, 0, 0, 12, 10, 0, 64, 7, 65, 0, 14, 40, 200, 0x90, 1, 2, 0}},
  };
}

}  // namespace

void write_font_seeds(const std::vector<Sample>&, SeedFolder& folder) {
  folder.add(testsupport::sample_font_image());
  folder.add(testsupport::font_image(shape_code_glyphs()));
  folder.add(testsupport::font_image(shape_code_glyphs(), 10));
}

}  // namespace fuzz
