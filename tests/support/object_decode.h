#pragma once

#include <cstdint>
#include <memory>

#include "cad/scene_graph.h"
#include "dwg/entities/parse_state.h"
#include "dwg/objects/dwg_parser.h"

namespace testsupport {

// One entity of a loaded drawing read again on its own, the way the object
// loop reads it, into a drawing and a context of its own.
struct DecodedObject {
  cad::SceneGraph graph;
  dwg::ParseContext context;
  std::int32_t type = 0;
  std::uint64_t decoder_end = 0;          // where its entity decoder stopped
  std::uint64_t handle_stream_start = 0;  // where its main data and strings end
  // Where its main data ends: the handle stream, or from R2007 the string
  // stream's strings, or without strings its flag bit.
  std::uint64_t main_data_end = 0;
};

// Null when the object cannot be framed or its common data cannot be read.
std::unique_ptr<DecodedObject> decode_object(dwg::DwgParser& parser, std::uint64_t handle);

}  // namespace testsupport
