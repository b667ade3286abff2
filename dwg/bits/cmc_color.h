#pragma once

#include <cstdint>

namespace dwg {

// The top byte of a 32-bit colour value (R2004 on) is its method.
inline constexpr std::uint32_t kColorMethodRgb = 0xC2;    // RGB in the low 24 bits
inline constexpr std::uint32_t kColorMethodIndex = 0xC3;  // palette index in the low byte

inline std::uint32_t color_method(std::uint32_t value) {
  return value >> 24;
}

// A CMC colour: palette index and, from R2004 on, the stored true colour.
struct CmcColor {
  std::int16_t color_index = 0;
  std::uint32_t rgb = 0;
  bool has_rgb = false;
};

}  // namespace dwg
