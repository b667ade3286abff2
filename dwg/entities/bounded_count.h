#pragma once

#include <cstdint>

#include "dwg/bits/bit_reader.h"

namespace dwg {

// Fewest bits of a 3BD: three 2-bit codes.
inline constexpr std::uint64_t kMin3bdBits = 6;

// True when `count` is at most `limit` and `count` items of at least
// `min_bits` each still fit in the reader's bits; checked before a count
// read from the file sizes anything.
inline bool count_fits(const BitReader& reader, std::uint64_t count, std::uint64_t min_bits,
                       std::uint64_t limit) {
  return count <= limit && count * min_bits <= reader.remaining_bits();
}

}  // namespace dwg
