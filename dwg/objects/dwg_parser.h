#pragma once

#include <cstdint>
#include <string>

#include "cad/entity_sink.h"
#include "cad/post_process_sink.h"
#include "dwg/bits/dwg_status.h"
#include "dwg/container/object_locator.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// The parser context of one conversion: its state (version, sections, block
// state, handle maps, sort keys and the object locator) and the steps of one
// parse. Neither copied nor moved.
class DwgParser : public ParserState {
 public:
  // Reads the whole file and parses it into the sink.
  DwgStatus load_file(const std::string& path, cad::PostProcessSink& sink);
  // Parses a file image that stays valid until the call returns.
  DwgStatus parse(const std::uint8_t* data, std::uint64_t size, cad::PostProcessSink& sink);

  // Section readers, in the order parse runs them.
  DwgStatus probe_header_variables(cad::EntitySink& sink);
  DwgStatus parse_classes(cad::EntitySink& sink);
  void report_auxiliary_sections(cad::EntitySink& sink);
  // The object map, with the objects found after one that ended early.
  DwgStatus parse_object_map();
  // The object loop; runs the summary and post-processing itself.
  DwgStatus parse_objects(cad::PostProcessSink& sink);
  void post_process(ParseContext& context, cad::PostProcessSink& sink);

  // Forwarders to the locator; without one, prepare_object fails with
  // offset_out_of_range and the recoveries return false.
  FramingError prepare_object(const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                              std::uint64_t offset, PreparedObject& out,
                              FramingChecks checks) const;
  bool recover_from_candidates(std::uint64_t handle, std::uint64_t failed_offset,
                               const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                               PreparedObject& out) const;
  bool recover_object_offset(std::uint64_t handle, std::uint64_t failed_offset,
                             const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                             PreparedObject& out);

 private:
  // parse; an image in `owned` is released once the container has been read,
  // or kept as the object data.
  DwgStatus parse_image(const std::uint8_t* data, std::uint64_t size, cad::PostProcessSink& sink,
                        ByteVector* owned);
};

}  // namespace dwg
