#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cad/geometry.h"

namespace dwg {

// The insert's members of each feature written inside one expansion, made
// when the first of them is written: an expansion that writes nothing does
// not pay for its attributes.
class InsertProperties {
 public:
  // `made_bytes` is charged with the text once it is made.
  InsertProperties(std::string_view block_name, std::uint64_t insert_handle,
                   const cad::InsertGeometry& insert, std::int64_t& made_bytes)
      : block_name_(block_name),
        insert_handle_(insert_handle),
        insert_(insert),
        made_bytes_(made_bytes) {}

  std::string_view text() const;

 private:
  std::string_view block_name_;
  std::uint64_t insert_handle_;
  const cad::InsertGeometry& insert_;
  std::int64_t& made_bytes_;
  mutable std::string text_;
  mutable bool made_ = false;
};

// What everything written inside one insert expansion inherits from it. The
// layer names are views of the drawing's.
struct InsertContext {
  std::string_view layer_name;         // the insert's resolved layer name
  std::string_view quoted_layer_name;  // the same as a JSON string literal
  std::uint32_t color = 0;             // the insert's resolved colour, bytes R, G, B, A
  const InsertProperties* properties = nullptr;
};

}  // namespace dwg
