#pragma once

#include <atomic>
#include <cstdint>

namespace dwg {

// One per-process counter of a family of reject debug lines, shared by the
// conversions of all threads.
using RejectLogCounter = std::atomic<std::int32_t>;

// True while the family may still log (fewer than `limit` rejects so far).
// Every reject advances the counter, whether or not debug output is on; it
// stops at INT32_MAX.
inline bool take_reject_log_slot(RejectLogCounter& counter, std::int32_t limit) {
  std::int32_t seen = counter.load(std::memory_order_relaxed);
  while (seen < INT32_MAX &&
         !counter.compare_exchange_weak(seen, seen + 1, std::memory_order_relaxed)) {
  }
  return seen < limit;
}

}  // namespace dwg
