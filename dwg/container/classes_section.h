#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cad/entity_sink.h"
#include "dwg/bits/dwg_status.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"

namespace dwg {

// Item class id of a class whose instances are entities.
inline constexpr std::uint16_t kEntityClassId = 0x1F2;

// Reads UTF-16 strings at any bit position of a classes section's string
// stream; a read that does not fit sets the sticky `error`.
struct StringStreamCursor {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  std::uint64_t bit_pos = 0;
  bool error = false;
  std::uint64_t units_read = 0;  // UTF-16 units read so far

  std::uint8_t read_rc();
  // A BS length, then that many UTF-16 units as UTF-8 (units kept as they
  // are, NULs included); empty, with `error` set, for a length above 32768
  // or one that runs past the data.
  std::string read_utf16();
  // Passes over a string like read_utf16 when it is not empty and its first
  // units are the bytes of `prefix`, reading only those units; reads no unit
  // after the first that differs. False leaves the position where it was,
  // with `error` set for a string that cannot fit.
  bool skip_utf16_starting_with(std::string_view prefix);
};

// Fills `sections.classes_by_number` from `sections.classes`, laid out as
// `version` and `sections.maintenance_version` say. Only an R14
// section can fail; an empty result from a non-empty section adds the
// dwg_classes_unparsed diagnostic to `sink`.
DwgStatus parse_classes(DwgVersion version, DwgSections& sections, cad::EntitySink& sink);

// The DXF name of the class of `type`; empty for a type without a class.
const std::string& class_name_of(const DwgSections& sections, std::int32_t type);

// Bit position of the first class string of an R2007+ classes section whose
// bytes after the sentinel are `data`, found by looking for the string
// stream's size words near the end; 0 when none is found. `header_end` is
// the bit after the section header, `main_bits` the main data's size.
std::uint64_t find_class_string_stream(const std::uint8_t* data, std::uint64_t size,
                                       std::uint64_t header_end, std::uint64_t main_bits,
                                       bool sentinel_skipped);

// Whether three strings at `bit_pos` read like an ObjectDBX class record.
bool looks_like_class_record(const std::uint8_t* data, std::uint64_t size, std::uint64_t bit_pos);

}  // namespace dwg
