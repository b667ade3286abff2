#pragma once

#include <cstdint>
#include <optional>

namespace dwg {

class DwgParser;

// The 32-bit colour value of the DBCOLOR object with this handle, as its
// colour (a CMC) stores it; nothing when the object cannot be read.
std::optional<std::uint32_t> color_book_value(DwgParser& parser, std::uint64_t handle);

}  // namespace dwg
