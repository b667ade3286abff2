#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dwg/bits/dwg_status.h"
#include "dwg/container/dwg_sections.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2004_layout.h"

namespace dwg {

class R2004Container;

// What building the sections of an R2004 container needs: the file and its
// pages by number.
struct R2004SectionBuild {
  std::uint64_t file_size;
  const std::uint8_t* file_data;
  DwgSections& sections;
  // First page-map entry of each page number.
  std::unordered_map<std::int32_t, const PageMapEntry*> pages_by_number;
  // Offset of this section within `object_data`, added to its data regions.
  std::uint64_t region_base = 0;
  // Bytes all sections together may still take: no more than the file's
  // pages can decompress to, whatever sizes and offsets the file declares.
  // Every decompressed byte and every zero a gap adds is charged to it.
  std::uint64_t byte_budget = 0;
  // Pages decompressed or tried so far: each is decompressed once.
  std::unordered_set<std::int32_t> used_pages;
  PageLoss lost;
};

// Picks the header, classes, object-map, object-data and auxiliary sections
// among the container's descriptors and builds them into `sections`. Always
// succeeds; single bad pages are skipped, and those a bound cut are counted
// in `lost`.
DwgStatus assemble_sections(const R2004Container& container, const std::uint8_t* data,
                            std::size_t size, DwgSections& sections, PageLoss& lost);

// The bytes of one section, its pages decompressed to their start offsets;
// empty when the section is rejected or none of its pages can be placed.
ByteVector assemble_section(R2004SectionBuild& context, const SectionDescriptor& descriptor,
                            bool record_regions);

}  // namespace dwg
