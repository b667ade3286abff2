/*
 * Checks the colour-index lookup against a table of expected rows and across its whole range. Each
 * result is copied out byte by byte, so the tests fix the colour's layout in memory, with red
 * first and alpha last, rather than any shift arithmetic. Indices outside 1 to 255 must give a
 * value with all bits set.
 */
#include "cad/color.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Copies the packed value in host memory order, so element 0 is whichever byte the lookup stored
// first.
std::array<std::uint8_t, 4> bytes_of(std::uint32_t color) {
  std::array<std::uint8_t, 4> bytes{};
  std::memcpy(bytes.data(), &color, sizeof color);
  return bytes;
}

struct PaletteRow {
  std::int32_t index;
  std::uint8_t r, g, b;
};

TEST(AciPalette, ReproducesTheStandardRows) {
  const PaletteRow rows[] = {
      {1, 0xFF, 0x00, 0x00},
      {2, 0xFF, 0xFF, 0x00},
      {3, 0x00, 0xFF, 0x00},
      {4, 0x00, 0xFF, 0xFF},
      {5, 0x00, 0x00, 0xFF},
      {6, 0xFF, 0x00, 0xFF},
      {7, 0xFF, 0xFF, 0xFF},
      {8, 0x80, 0x80, 0x80},
      {9, 0xC0, 0xC0, 0xC0},
      {10, 0xFF, 0x00, 0x00},
      {11, 0xFF, 0x7F, 0x7F},
      {12, 0xA5, 0x00, 0x00},
      {250, 0x33, 0x33, 0x33},
      {254, 0xD6, 0xD6, 0xD6},
      {255, 0xFF, 0xFF, 0xFF},
      // Further rows of the published palette: hue steps, shades and greys.
      {30, 0xFF, 0x7F, 0x00},
      {63, 0x91, 0xA5, 0x52},
      {140, 0x00, 0xBF, 0xFF},
      {219, 0x26, 0x13, 0x26},
      {251, 0x5B, 0x5B, 0x5B},
  };
  for (const PaletteRow& row : rows) {
    // Every palette entry is expected to be fully opaque, with alpha as the fourth byte.
    const std::array<std::uint8_t, 4> expected{row.r, row.g, row.b, 0xFF};
    EXPECT_EQ(bytes_of(cad::aci_to_rgba(row.index)), expected) << "index " << row.index;
  }
}

TEST(AciPalette, EveryEntryIsOpaqueAndOutOfRangeHasNoColour) {
  for (std::int32_t index = 1; index <= 255; ++index) {
    EXPECT_EQ(bytes_of(cad::aci_to_rgba(index))[3], 0xFF) << "index " << index;
  }
  // Zero, negative values and values past 255 all give 0xFFFFFFFF rather than wrapping or clamping
  // into the table.
  for (std::int32_t index : {0, 256, -5, -1, 1000}) {
    EXPECT_EQ(cad::aci_to_rgba(index), 0xFFFFFFFFu) << "index " << index;
  }
}

}  // namespace
