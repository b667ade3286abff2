#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dwg/bits/bit_reader.h"

namespace dwg {

// How many of `count` items, each at least `min_bits` long, the reader's
// remaining bits can still hold: what a decoder may reserve for them.
inline std::size_t fitting_count(const BitReader& reader, std::uint64_t count,
                                 std::uint64_t min_bits) {
  return static_cast<std::size_t>(std::min(count, reader.remaining_bits() / min_bits));
}

// Smallest encodings: an RD, a BD or a DD, and a 3BD.
inline constexpr std::uint64_t kMinRdBits = 64;
inline constexpr std::uint64_t kMinBdBits = 2;
inline constexpr std::uint64_t kMin3bdBits = 3 * kMinBdBits;

// True while `counter` is below `limit`: the caller may log one more reject.
// The counter advances either way.
inline bool take_reject_log_slot(std::int32_t& counter, std::int32_t limit) {
  const bool log = counter < limit;
  ++counter;
  return log;
}

}  // namespace dwg
