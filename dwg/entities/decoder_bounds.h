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

// True when `count` is at most `limit` and `count` items of at least
// `min_bits` each still fit in the reader's bits; checked before a count
// read from the file sizes anything.
inline bool count_fits(const BitReader& reader, std::uint64_t count, std::uint64_t min_bits,
                       std::uint64_t limit) {
  return count <= limit && count <= reader.remaining_bits() / min_bits;
}

}  // namespace dwg
