#pragma once

#include <cstdint>
#include <iterator>

namespace dwg {

// A stored lineweight index in millimetres: the standard lineweights in
// hundredths of a millimetre; 0 and the by-layer, by-block and default
// codes 29, 30 and 31 give 0.
inline float lineweight_mm(unsigned index) {
  static constexpr std::uint8_t kLineweights[] = {0,  5,   9,   13,  15,  18,  20,  25,
                                                  30, 35,  40,  50,  53,  60,  70,  80,
                                                  90, 100, 106, 120, 140, 158, 200, 211};
  if (index >= std::size(kLineweights)) return 0.0f;
  return static_cast<float>(kLineweights[index]) / 100.0f;
}

}  // namespace dwg
