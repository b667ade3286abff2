#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cad/diagnostic.h"
#include "dwg/bits/dwg_status.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"
#include "dwg/container/file_bytes.h"

namespace dwg {

// Splits one file image into its sections, by the container layout of its
// version. Lives for one parse.
class DwgContainerReader {
 public:
  explicit DwgContainerReader(DwgVersion version) : version(version) {}

  // Dispatches by version and fills `sections`, its maintenance version
  // included.
  DwgStatus decode(const std::uint8_t* data, std::size_t size, DwgSections& sections);

  DwgVersion version;
  std::vector<cad::Diagnostic> diagnostics;
  // The file image itself, when the caller gives it up: R14 and R2000 then
  // keep their object data in it instead of a copy. Null: copy.
  ByteVector* image = nullptr;

  // Appends a diagnostic of the R2007 container with the reader's version.
  void add_diagnostic(const char* code, const char* category, const char* message,
                      std::int32_t count, const char* area);
  // Appends a diagnostic for each kind of page loss that the container named
  // by `source` counted.
  void add_page_loss(const PageLoss& lost, const char* source);

 private:
  // decode less the maintenance version.
  DwgStatus decode_sections(const std::uint8_t* data, std::size_t size, DwgSections& sections);
  // R14 and R2000: the section-locator table of the file header.
  DwgStatus decode_r2000(const std::uint8_t* data, std::size_t size, DwgSections& sections);
  // The R2007 container: faults become diagnostics, and only a file too
  // small for it fails.
  DwgStatus decode_r2007(const std::uint8_t* data, std::size_t size, DwgSections& sections);
};

}  // namespace dwg
