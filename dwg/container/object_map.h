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

// Bytes of the smallest object: its size, type, handle and CRC.
inline constexpr std::uint64_t kMinObjectBytes = 4;

// Reads `sections.object_map` into `handle_offsets`, clears
// `handle_candidates` and records in `object_map_reading` how the reading
// ended. Reading stops at the first entry beyond what the object data can
// hold objects for. Code 10 for an empty map; otherwise stops quietly at the
// first bad section.
DwgStatus parse_object_map(DwgVersion version, DwgSections& sections);

// The candidate offsets of the entries of `sections.object_map` that
// parse_object_map reads. Only recovery needs them, so the object locator
// collects them when it first looks for one.
HandleCandidates collect_handle_candidates(DwgVersion version, const DwgSections& sections);

}  // namespace dwg
