#pragma once

#include <cstdint>
#include <unordered_set>

#include "dwg/container/dwg_sections.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2007_container.h"

namespace dwg {

// What decoding the sections of an R2007 container needs.
struct R2007SectionContext {
  const R2007PageMap& page_map;
  std::uint64_t file_size;
  const std::uint8_t* file_data;
  DwgSections& sections;
  // Bytes all sections together may still take: no more than the file's
  // pages can decompress to, whatever sizes the file declares. Every decoded
  // byte, of each reading tried, and every zero a gap adds is charged to it.
  std::uint64_t byte_budget = 0;
  // Pages decoded or tried so far, by the magnitude of their id: each is
  // decoded once.
  std::unordered_set<std::uint64_t> used_pages;
  PageLoss lost;
};

// The bytes of one section, each page decoded and placed at its data
// offset; pages that cannot be decoded leave zeros. Appends data regions for
// the object data; counts in the context the pages that a bound cut.
ByteVector decode_r2007_section(R2007SectionContext& context, const R2007Section& section);

}  // namespace dwg
