#pragma once

#include <cstdint>

namespace dwg {

// One per-process counter of a family of reject debug lines: true while the
// family may still log (fewer than `limit` rejects so far). Every reject
// advances the counter, whether or not debug output is on.
inline bool take_reject_log_slot(std::int32_t& counter, std::int32_t limit) {
  const bool log = counter < limit;
  if (counter < INT32_MAX) ++counter;
  return log;
}

}  // namespace dwg
