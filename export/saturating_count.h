#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dwg {

// Adds `count` to a feature counter that stays within 0 and INT32_MAX.
inline void add_saturating(std::int32_t& counter, std::int32_t count) {
  const std::int64_t sum = std::int64_t{counter} + count;
  counter = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::int32_t>::max()));
}

// A count of 0 or more as a feature count: at most INT32_MAX.
inline std::int32_t clamped_count(std::int64_t count) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
}

// Sums and products of counts of 0 or more that stay at INT64_MAX once there.
inline std::int64_t saturating_sum(std::int64_t a, std::int64_t b) {
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                          : a + b;
}

inline std::int64_t saturating_product(std::int64_t a, std::int64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > std::numeric_limits<std::int64_t>::max() / b ? std::numeric_limits<std::int64_t>::max()
                                                          : a * b;
}

}  // namespace dwg
