// libFuzzer target: the object map of one version, read into the handle
// offsets and the candidate offsets that recovery uses.
#include <cstddef>
#include <cstdint>

#include "dwg/container/dwg_sections.h"
#include "dwg/container/object_map.h"
#include "tests/fuzz/heap_limit.h"
#include "tests/fuzz/object_inputs.h"

namespace {

// Object data whose bytes 8 to 11 are the R2007 object marker.
const dwg::ByteVector kMarkedObjectData = {0, 0, 0, 0, 0, 0, 0, 0, 0xCA, 0x0D, 0, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::HeapLimit limit(size);
  const auto input = fuzz::read_object_map_input(data, size);
  if (!input) return 0;
  dwg::DwgSections sections;
  sections.object_map.assign(input->map, input->map + input->map_size);
  sections.object_data_base = input->object_data_base;
  if (input->object_marker) sections.object_data = kMarkedObjectData;
  if (dwg::parse_object_map(input->version, sections).ok()) {
    dwg::collect_handle_candidates(input->version, sections);
  }
  return 0;
}
