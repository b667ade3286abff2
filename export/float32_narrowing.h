#pragma once

#include <cmath>

namespace dwg {

// The smallest magnitude that rounds to infinity as a float32: FLT_MAX plus
// half an ulp.
inline constexpr double kFloat32Overflow = 0x1.ffffffp+127;

// double -> float32 with IEEE round-to-nearest, yielding an infinity where the
// value lies beyond the float range (a plain cast would be undefined there).
inline float narrow_to_float32(double value) {
  if (std::fabs(value) >= kFloat32Overflow) {
    return std::signbit(value) ? -INFINITY : INFINITY;
  }
  return static_cast<float>(value);
}

}  // namespace dwg
