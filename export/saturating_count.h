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

}  // namespace dwg
