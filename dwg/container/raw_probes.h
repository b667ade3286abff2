#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dwg {

// Scanners of raw bytes for plausible values. They read only inside the
// buffer, never fail, and stop once `cap` results are held.

struct DoublePair {
  double x = 0.0;
  double y = 0.0;
};

struct OffsetDoublePair {
  std::uint64_t offset = 0;  // of x
  double x = 0.0;
  double y = 0.0;
};

struct SmallInteger {
  std::uint64_t offset = 0;
  std::uint32_t value = 0;  // 1 to 99
  std::uint8_t width = 0;   // 2 or 4 bytes
};

// Adjacent little-endian doubles that look like coordinates, at every byte
// offset: finite, magnitude at most 1e7, not both below 1.
std::vector<DoublePair> probe_double_pairs(const std::uint8_t* data, std::uint64_t size,
                                           std::uint64_t cap);
std::vector<OffsetDoublePair> probe_double_pairs_at(const std::uint8_t* data, std::uint64_t size,
                                                    std::uint64_t cap);

// Runs of printable ASCII of at least `min_length` bytes: the 8-bit runs in
// order, then the UTF-16LE runs (stored as their low bytes).
std::vector<std::string> probe_strings(const std::uint8_t* data, std::uint64_t size,
                                       std::uint64_t cap, std::uint64_t min_length);

// Values 1 to 99: the 16-bit ones at every offset, then the 32-bit ones.
std::vector<SmallInteger> probe_small_integers(const std::uint8_t* data, std::uint64_t size,
                                               std::uint64_t cap);

}  // namespace dwg
