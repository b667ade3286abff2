// libFuzzer target: the R2007 container of one file image: the Reed-Solomon
// interleaved header, the R21-compressed page and section maps, and the
// sections decoded from their data pages.
#include <cstddef>
#include <cstdint>

#include "dwg/bits/dwg_version.h"
#include "dwg/container/container_reader.h"
#include "dwg/container/dwg_sections.h"
#include "tests/fuzz/heap_limit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::HeapLimit limit(size);
  dwg::DwgContainerReader reader(dwg::DwgVersion::r2007);
  dwg::DwgSections sections;
  reader.decode(data, size, sections);
  return 0;
}
