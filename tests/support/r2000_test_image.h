#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/object_image.h"
#include "tests/support/object_map_writer.h"

namespace testsupport {

// Overwrites the little-endian word at `at` of an R2000 file image.
inline void put_r2000_u32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An R2000 file: header with three locator records, header variables and
// classes of 16 bytes each, the object data of `image` and its object map.
inline std::vector<std::uint8_t> r2000_file(const ObjectImage& image,
                                            std::uint16_t code_page = 30) {
  constexpr std::uint32_t kHeaderVarsAt = 0x40;
  constexpr std::uint32_t kSectionBytes = 16;
  constexpr std::uint32_t kObjectDataAt = kHeaderVarsAt + 2 * kSectionBytes;
  const std::vector<std::uint8_t> map = object_map(image.offsets, kObjectDataAt);
  const std::size_t map_at = kObjectDataAt + image.data.size();
  std::vector<std::uint8_t> file(std::max<std::size_t>(map_at + map.size(), 256), 0);
  std::memcpy(file.data(), "AC1015", 6);
  file[0x13] = static_cast<std::uint8_t>(code_page);
  file[0x14] = static_cast<std::uint8_t>(code_page >> 8);
  put_r2000_u32(file, 0x15, 3);
  std::copy(image.data.begin(), image.data.end(), file.begin() + kObjectDataAt);
  std::copy(map.begin(), map.end(), file.begin() + static_cast<std::ptrdiff_t>(map_at));
  const std::uint32_t sections[3][2] = {
      {kHeaderVarsAt, kSectionBytes},
      {kHeaderVarsAt + kSectionBytes, kSectionBytes},
      {static_cast<std::uint32_t>(map_at), static_cast<std::uint32_t>(map.size())}};
  for (std::uint8_t i = 0; i < 3; ++i) {
    const std::size_t record = 0x19 + 9 * i;
    file[record] = i;
    put_r2000_u32(file, record + 1, sections[i][0]);
    put_r2000_u32(file, record + 5, sections[i][1]);
  }
  return file;
}

}  // namespace testsupport
