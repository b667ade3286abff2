#pragma once

#include <cstdint>

#include "dwg/bits/bit_reader.h"

namespace dwg {

// Fewest bits of a handle stream worth reading.
inline constexpr std::uint64_t kMinHandleStreamBits = 8;

// True when the handle stream from `stream_start` to `size_bits` holds at
// least kMinHandleStreamBits and lies within the object's `size_bytes`.
inline bool handle_stream_usable(std::uint64_t stream_start, std::uint64_t size_bits,
                                 std::uint64_t size_bytes) {
  return stream_start <= size_bits && size_bits - stream_start >= kMinHandleStreamBits &&
         size_bits / 8 + (size_bits % 8 != 0 ? 1 : 0) <= size_bytes;
}

// A reader over `size_bytes` bytes of an object body, limited to `end` and
// positioned at `start` (bits from the body's start).
inline BitReader body_reader(const std::uint8_t* body, std::uint64_t size_bytes,
                             std::uint64_t start, std::uint64_t end) {
  BitReader reader(body, size_bytes);
  reader.set_limit(end);
  reader.seek(start);
  return reader;
}

}  // namespace dwg
