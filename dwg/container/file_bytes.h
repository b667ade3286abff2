#pragma once

#include <cstdint>

namespace dwg {

// Little-endian reads of a container's fixed-width fields; the caller has
// checked that the bytes exist.
inline std::uint32_t load_u32_le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// An 8-byte field of which only the low six bytes are read.
inline std::uint64_t load_u48_le(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(load_u32_le(p)) | static_cast<std::uint64_t>(p[4]) << 32 |
         static_cast<std::uint64_t>(p[5]) << 40;
}

// True when `count` bytes starting at `offset` lie inside a file of `size`.
inline bool fits_in_file(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
  return offset <= size && count <= size - offset;
}

// The most bytes the sections of a file of `size` bytes decompress to in
// all. Sound drawings hold at most about 3.2 times their file (the small
// ones); a damaged one cannot make the parse hold much more than that.
inline std::uint64_t section_byte_budget(std::uint64_t size) {
  constexpr std::uint64_t kRatio = 4;
  constexpr std::uint64_t kSlack = std::uint64_t{16} << 20;
  return size > (UINT64_MAX - kSlack) / kRatio ? UINT64_MAX : size * kRatio + kSlack;
}

// Section records whose pages a bound kept from being decoded: records that
// name a page decoded before, for each page is decoded once, and pages that
// would have taken the sections beyond their byte budget.
struct PageLoss {
  std::uint64_t repeated = 0;
  std::uint64_t over_budget = 0;
};

}  // namespace dwg
