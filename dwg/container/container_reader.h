#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cad/diagnostic.h"
#include "dwg/bits/dwg_status.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"
#include "dwg/container/r2004_layout.h"

namespace dwg {

// Splits one file image into its sections, by the container layout of its
// version. Lives for one parse.
class DwgContainerReader {
 public:
  explicit DwgContainerReader(DwgVersion version) : version(version) {}

  // Dispatches by version and fills `sections`.
  DwgStatus decode(const std::uint8_t* data, std::size_t size, DwgSections& sections);

  // R14 and R2000: the section-locator table of the file header.
  DwgStatus decode_r2000(const std::uint8_t* data, std::size_t size, DwgSections& sections);
  // The paged container of R2004, R2010, R2013 and R2018+.
  DwgStatus decode_r2004(const std::uint8_t* data, std::size_t size, DwgSections& sections);
  // The R2007 container.
  DwgStatus decode_r2007(const std::uint8_t* data, std::size_t size, DwgSections& sections);

  // Steps of decode_r2004.
  DwgStatus read_r2004_file_header(const std::uint8_t* data, std::size_t size);
  DwgStatus read_page_map(const std::uint8_t* data, std::size_t size);
  DwgStatus read_section_info_page(const std::uint8_t* data, std::size_t size);
  DwgStatus parse_section_info(ByteVector payload);
  DwgStatus scan_page_headers(const std::uint8_t* data, std::size_t size);

  DwgVersion version;
  R2004FileHeader r2004_header;
  std::vector<PageMapEntry> page_map;
  std::vector<SectionDescriptor> section_descriptors;
  std::vector<cad::Diagnostic> diagnostics;
};

}  // namespace dwg
