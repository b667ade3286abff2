#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dwg/bits/dwg_status.h"
#include "dwg/container/dwg_sections.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2004_layout.h"

namespace dwg {

// The paged container of R2004, R2010, R2013 and R2018+: the masked file
// header, the page map that places every page in the file, and the
// descriptors that list the pages of each section. Lives for one decode.
class R2004Container {
 public:
  // Reads the file header, the page map and the descriptors, then builds
  // the sections into `sections`.
  DwgStatus decode_r2004(const std::uint8_t* data, std::size_t size, DwgSections& sections);

  // Steps of decode_r2004. The descriptors come from the section-info page
  // or, when it fails, from the headers of the pages in the page map.
  DwgStatus read_r2004_file_header(const std::uint8_t* data, std::size_t size);
  DwgStatus read_page_map(const std::uint8_t* data, std::size_t size);
  DwgStatus read_section_info_page(const std::uint8_t* data, std::size_t size);
  DwgStatus parse_section_info(ByteVector payload);
  DwgStatus scan_page_headers(const std::uint8_t* data, std::size_t size);

  const R2004FileHeader& file_header() const { return file_header_; }
  const std::vector<PageMapEntry>& page_map() const { return page_map_; }
  const std::vector<SectionDescriptor>& section_descriptors() const { return section_descriptors_; }
  // Pages that building the sections did not decode because a bound cut them.
  const PageLoss& page_loss() const { return page_loss_; }

 private:
  R2004FileHeader file_header_;
  std::vector<PageMapEntry> page_map_;
  std::vector<SectionDescriptor> section_descriptors_;
  PageLoss page_loss_;
};

}  // namespace dwg
