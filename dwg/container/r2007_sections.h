#pragma once

#include <cstdint>

#include "dwg/container/dwg_sections.h"
#include "dwg/container/r2007_container.h"

namespace dwg {

// What decoding the sections of an R2007 container needs.
struct R2007SectionContext {
  const R2007PageMap& page_map;
  std::uint64_t file_size;
  const std::uint8_t* file_data;
  DwgSections& sections;
  // Bytes all sections together may still take: no more than the file's
  // pages can decompress to, whatever sizes the file declares.
  std::uint64_t byte_budget = 0;
};

// The bytes of one section, each page decoded and placed at its data
// offset; pages that cannot be decoded leave zeros. Appends data regions for
// the object data.
ByteVector decode_r2007_section(R2007SectionContext& context, const R2007Section& section);

}  // namespace dwg
