#pragma once

#include <cstdint>

namespace dwg {

// A CMC colour: palette index and, from R2004 on, the stored true colour.
struct CmcColor {
  std::int16_t color_index = 0;
  std::uint32_t rgb = 0;
  bool has_rgb = false;
};

}  // namespace dwg
