#pragma once

#include <cstdint>

namespace cad {

// AutoCAD Color Index palette: for 1..255 the colour whose bytes in memory are
// R, G, B, 0xFF (0xFFBBGGRR as a little-endian value); otherwise 0xFFFFFFFF.
std::uint32_t aci_to_rgba(std::int32_t index);

}  // namespace cad
