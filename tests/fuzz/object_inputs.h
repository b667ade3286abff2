#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"

namespace fuzz {

// The input of the object-map target: one byte whose low three bits pick the
// version (taken modulo 7) and whose bit 3 gives the object data the R2007
// object marker, the object data's file offset as a little-endian u32, then
// the object map section.
struct ObjectMapInput {
  dwg::DwgVersion version = dwg::DwgVersion::unknown;
  bool object_marker = false;
  std::uint32_t object_data_base = 0;
  const std::uint8_t* map = nullptr;
  std::size_t map_size = 0;
};

std::optional<ObjectMapInput> read_object_map_input(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> object_map_input_bytes(const ObjectMapInput& input);

using ClassTable = std::unordered_map<std::int32_t, dwg::DwgClass>;

// The input of the object target: a version byte (modulo 7), a class count,
// each class as its u16 number (little-endian), a flags byte (bit 0: an
// entity class), a name length byte and the name, then one object as the
// object data holds it: its size fields and its bytes.
struct ObjectInput {
  dwg::DwgVersion version = dwg::DwgVersion::unknown;
  ClassTable classes;
  const std::uint8_t* object = nullptr;
  std::size_t object_size = 0;
};

std::optional<ObjectInput> read_object_input(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> object_input_bytes(const ObjectInput& input);

}  // namespace fuzz
