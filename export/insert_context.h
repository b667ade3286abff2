#pragma once

#include <cstdint>
#include <string_view>

#include "cad/geometry.h"

namespace dwg {

// What everything written inside one insert expansion inherits from it. The
// names are views of the drawing's.
struct InsertContext {
  std::string_view layer_name;  // the insert's resolved layer name
  std::uint32_t color = 0;      // the insert's resolved colour, bytes R, G, B, A
  std::string_view block_name;
  std::uint64_t insert_handle = 0;
  const cad::InsertGeometry& insert;  // for its attributes
};

}  // namespace dwg
