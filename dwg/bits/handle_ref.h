#pragma once

#include <cstdint>

namespace dwg {

// A handle reference as stored: the code nibble and the value bytes.
struct HandleRef {
  std::uint8_t code = 0;
  std::uint64_t value = 0;
};

// True for the null reference: code and value both 0.
inline bool is_null_ref(const HandleRef& ref) {
  return ref.code == 0 && ref.value == 0;
}

// The absolute handle a reference stands for, read in the data of the object
// whose own handle is `handle`. Codes 6, 8, 0xA and 0xC are relative.
inline std::uint64_t resolve_handle_ref(std::uint64_t handle, const HandleRef& ref) {
  switch (ref.code) {
    case 0x6:
      return handle + 1;
    case 0x8:
      return handle <= 1 ? 0 : handle - 1;
    case 0xA:
      return handle + ref.value;
    case 0xC:
      return ref.value >= handle ? 0 : handle - ref.value;
    default:
      return ref.value;
  }
}

// True when `ref`, read as the own handle of the object mapped to `handle`,
// stores that handle absolutely. A relative code with a zero offset would
// otherwise match any handle.
inline bool is_own_handle(std::uint64_t handle, const HandleRef& ref) {
  return ref.value == handle && resolve_handle_ref(handle, ref) == handle;
}

}  // namespace dwg
