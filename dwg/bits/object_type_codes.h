#pragma once

#include <cstdint>

#include "dwg/bits/object_type_list.h"

namespace dwg {

// kType<constant> of every row of the object type list.
#define DWG_TYPE_CONSTANT(code, constant, ...) inline constexpr std::int32_t kType##constant = code;
DWG_OBJECT_TYPES(DWG_TYPE_CONSTANT)
#undef DWG_TYPE_CONSTANT

// Codes of 500 and more are class numbers.
inline constexpr std::int32_t kFirstClassType = 500;

}  // namespace dwg
