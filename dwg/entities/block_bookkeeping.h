#pragma once

#include <cstdint>

#include "cad/post_process_sink.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// Opens a block at a BLOCK (type 4) and closes it at an ENDBLK (type 5). True
// when the object was one of the two; every other type changes nothing.
bool track_block_boundary(DwgParser& parser, ParseContext& context, std::int32_t type,
                          std::uint64_t handle, cad::PostProcessSink& sink,
                          const std::uint8_t* object, std::uint64_t size_bytes,
                          std::uint64_t ms_bytes, std::uint64_t umc_bytes,
                          std::uint64_t handle_stream_start, std::uint64_t size_bits);

}  // namespace dwg
