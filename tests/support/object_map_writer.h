#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tests/support/bit_writer.h"

namespace testsupport {

// Builds object-map sections: a big-endian size, the (handle delta, offset
// delta) pairs as modular chars, two check bytes; a section of size 0 ends
// the map.
class MapWriter {
 public:
  MapWriter& section(const std::vector<std::pair<std::uint64_t, std::int64_t>>& pairs) {
    BitWriter body;
    for (const auto& [handle_delta, offset_delta] : pairs) {
      body.write_modular_char(handle_delta);
      body.write_signed_modular_char(offset_delta);
    }
    return raw_section(static_cast<std::uint16_t>(body.bytes().size() + 2), body.bytes());
  }

  // A section of any declared size around any bytes.
  MapWriter& raw_section(std::uint16_t size, const std::vector<std::uint8_t>& body) {
    bytes.push_back(static_cast<std::uint8_t>(size >> 8));
    bytes.push_back(static_cast<std::uint8_t>(size));
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.push_back(0xAA);  // check bytes, not verified
    bytes.push_back(0xBB);
    return *this;
  }

  MapWriter& end() { return raw_section(0, {}); }

  std::vector<std::uint8_t> bytes;
};

// The object map of objects at `offsets` within object data that starts at
// `base`: one section while the pairs fit, more of at most kMapSectionBytes
// each, every section starting from handle 0 and offset 0 as the drawings'
// do.
inline std::vector<std::uint8_t> object_map(
    const std::unordered_map<std::uint64_t, std::uint64_t>& offsets, std::uint64_t base) {
  constexpr std::size_t kMapSectionBytes = 2000;
  // The longest pair: two modular chars of five bytes.
  constexpr std::size_t kMaxPairBytes = 10;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entries(offsets.begin(), offsets.end());
  std::sort(entries.begin(), entries.end());
  MapWriter map;
  std::vector<std::pair<std::uint64_t, std::int64_t>> pairs;
  std::size_t section_bytes = 0;
  std::uint64_t handle = 0;
  std::int64_t offset = 0;
  for (const auto& [h, o] : entries) {
    if (section_bytes + kMaxPairBytes > kMapSectionBytes) {
      map.section(pairs);
      pairs.clear();
      section_bytes = 0;
      handle = 0;
      offset = 0;
    }
    const auto at = static_cast<std::int64_t>(base + o);
    pairs.emplace_back(h - handle, at - offset);
    BitWriter pair;
    pair.write_modular_char(h - handle);
    pair.write_signed_modular_char(at - offset);
    section_bytes += pair.bytes().size();
    handle = h;
    offset = at;
  }
  return map.section(pairs).end().bytes;
}

}  // namespace testsupport
