// libFuzzer target: the R2004-family paged container of one file image: the
// file header, the page map, the section info (or the page-header scan that
// replaces it) and the sections built from their decompressed pages.
#include <cstddef>
#include <cstdint>

#include "dwg/container/dwg_sections.h"
#include "dwg/container/r2004_container.h"
#include "tests/fuzz/heap_limit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::HeapLimit limit(size);
  dwg::DwgSections sections;
  dwg::R2004Container().decode_r2004(data, size, sections);
  return 0;
}
