// libFuzzer target: one object of a given version and class table, framed
// at the start of the object data and run through the object loop: its
// prologue, common data, the entity dispatcher with its decoders or the
// table-record and layout readers, then the summary and post-processing.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "cad/scene_graph.h"
#include "dwg/container/object_locator.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/fuzz/heap_limit.h"
#include "tests/fuzz/object_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::HeapLimit limit(size);
  auto input = fuzz::read_object_input(data, size);
  if (!input) return 0;
  dwg::DwgParser parser;
  parser.set_version(input->version);
  dwg::DwgSections& sections = parser.sections;
  sections.object_data.assign(input->object, input->object + input->object_size);
  sections.classes_by_number = std::move(input->classes);
  parser.locator = std::make_unique<dwg::ObjectLocator>(input->version, &sections);
  dwg::PreparedObject framing;
  if (parser.prepare_object(sections.object_data.data(), sections.object_data.size(),
                            parser.features.from_r2010, 0, framing,
                            dwg::kLenientFraming) != dwg::FramingError::none) {
    return 0;
  }
  sections.handle_offsets = dwg::HandleOffsets({{framing.self_handle.value, 0}});
  cad::SceneGraph graph;
  try {
    parser.parse_objects(graph);
  } catch (const std::exception&) {
    // A font name the file system cannot take ends the conversion this way.
  }
  return 0;
}
