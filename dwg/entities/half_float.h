#pragma once

#include <cstdint>

namespace dwg {

// A 16-bit float: sign, 5 exponent bits, 10 mantissa bits. The all-ones
// exponent gives ±1e9; a zero exponent gives ±mantissa / 1024.
float half_to_float(std::uint16_t bits);

}  // namespace dwg
