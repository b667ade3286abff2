#pragma once

#include <cstdint>
#include <string_view>

namespace dwg {

// What everything written inside one insert expansion inherits from it. The
// layer names are views of the drawing's, the properties one of a text that
// outlives the expansion.
struct InsertContext {
  std::string_view layer_name;         // the insert's resolved layer name
  std::string_view quoted_layer_name;  // the same as a JSON string literal
  std::uint32_t color = 0;             // the insert's resolved colour, bytes R, G, B, A
  std::string_view properties;         // the insert's members of each feature inside it
};

}  // namespace dwg
