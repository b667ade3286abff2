#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dwg {

// One fixed DWG object type code. A category below 2 marks a graphic type.
struct ObjectTypeInfo {
  std::int32_t code;
  const char* name;
  std::uint8_t category;
};

inline constexpr std::size_t kObjectTypeCount = 69;

extern const std::array<ObjectTypeInfo, kObjectTypeCount> object_type_table;

// The row of code, or null when the code has none.
const ObjectTypeInfo* find_object_type_info(std::int32_t code);

// True when the code's row has a category below 2.
bool is_graphic_type(std::int32_t code);

}  // namespace dwg
