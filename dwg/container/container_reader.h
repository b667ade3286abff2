#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cad/diagnostic.h"
#include "dwg/bits/dwg_status.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"

namespace dwg {

// Splits one file image into its sections, by the container layout of its
// version. Lives for one parse.
class DwgContainerReader {
 public:
  explicit DwgContainerReader(DwgVersion version) : version(version) {}

  // Dispatches by version and fills `sections`.
  DwgStatus decode(const std::uint8_t* data, std::size_t size, DwgSections& sections);

  DwgVersion version;
  std::vector<cad::Diagnostic> diagnostics;

 private:
  // R14 and R2000: the section-locator table of the file header.
  DwgStatus decode_r2000(const std::uint8_t* data, std::size_t size, DwgSections& sections);
  // The R2007 container.
  DwgStatus decode_r2007(const std::uint8_t* data, std::size_t size, DwgSections& sections);
};

}  // namespace dwg
