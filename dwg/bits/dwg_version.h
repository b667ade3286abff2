#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/bits/dwg_status.h"

namespace dwg {

// Format version index; ordered, so `version >= DwgVersion::r2004` tests
// "R2004 and later".
enum class DwgVersion : std::uint8_t {
  unknown = 0,
  r14 = 1,    // AC1014
  r2000 = 2,  // AC1015
  r2004 = 3,  // AC1018
  r2007 = 4,  // AC1021
  r2010 = 5,  // AC1024
  r2013 = 6,  // AC1027
  r2018 = 7,  // AC1032
};

// "R14/AC1014" ... "R2018+/AC1032", "Unknown" for any other value.
const char* version_display_name(DwgVersion version);

// Reads the six-byte version string at the start of the file.
DwgStatus detect_dwg_version(const std::uint8_t* data, std::size_t size, DwgVersion& version);

}  // namespace dwg
