#pragma once

#include <cstdint>

namespace dwg {

// How one code page maps its bytes to code points below 0x10000; U+FFFD
// marks a byte or a pair that the page leaves undefined.
struct CodePageTable {
  const std::uint16_t* high;  // bytes 0x80..0xFF alone; U+FFFD for a lead byte too
  const std::uint16_t* low;   // bytes 0x00..0x7F; null when each is its own code point
  // Double-byte pages only, null otherwise.
  const std::uint8_t* lead_rows;  // bytes 0x80..0xFF: a lead byte's row + 1, else 0
  const std::uint16_t* pairs;     // per row, the pairs of its trail bytes from first_trail
  const std::uint64_t* trails;    // 256 bits: the bytes that complete some lead byte
  std::uint16_t first_trail;
  std::uint16_t trail_count;  // the width of a row
};

// The table of a DWG code-page number; null for a number without one.
const CodePageTable* code_page_table(std::uint16_t code_page);

}  // namespace dwg
