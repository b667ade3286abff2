#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/bits/dwg_status.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"

namespace dwg {

// Byte-aligned modular chars of the object map: 7 bits per byte, low group
// first, bit 7 means another byte follows. At the end of the data the value
// gathered so far is returned.
std::uint32_t read_modular_char(const std::uint8_t* data, std::size_t size, std::size_t& pos);
// As above, but the last byte of a 1- to 4-byte form carries 6 data bits and
// a sign bit (0x40).
std::int64_t read_signed_modular_char(const std::uint8_t* data, std::size_t size, std::size_t& pos);

// Reads `sections.object_map` into `handle_offsets` and clears
// `handle_candidates`. Code 10 for an empty map; otherwise stops quietly at
// the first bad section.
DwgStatus parse_object_map(DwgVersion version, DwgSections& sections);

// Adds the candidate offsets of every pair of `sections.object_map` to
// `handle_candidates`, each value once per handle. Only recovery needs them,
// so the object locator collects them when it first looks for one.
void collect_handle_candidates(DwgVersion version, DwgSections& sections);

}  // namespace dwg
