#pragma once

#include <cmath>

namespace dwg {

// double -> float32 with IEEE round-to-nearest, yielding an infinity where the
// value lies beyond the float range (a plain cast would be undefined there).
inline float narrow_to_float32(double value) {
  // Smallest magnitude that rounds to infinity: FLT_MAX plus half an ulp.
  constexpr double kOverflowThreshold = 0x1.ffffffp+127;
  if (std::fabs(value) >= kOverflowThreshold) {
    return std::signbit(value) ? -INFINITY : INFINITY;
  }
  return static_cast<float>(value);
}

}  // namespace dwg
