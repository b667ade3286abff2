#pragma once

#include <cstdint>

#include "cad/post_process_sink.h"
#include "dwg/objects/common_entity_data.h"

namespace dwg {

class DwgParser;
struct ParseContext;

// Reads the handle stream of a graphic object after its decoder ran and
// gives the entities it added (from `first_new_entity` on) their layer,
// linetype, text style and owner; records owners, the block references of
// inserts and the frozen layers of viewports in the context.
void read_entity_handles(DwgParser& parser, ParseContext& context, std::int32_t type,
                         std::uint64_t handle, cad::PostProcessSink& sink,
                         const std::uint8_t* object_data, std::uint64_t data_size,
                         std::uint64_t offset, std::uint64_t size_bytes, std::uint64_t ms_bytes,
                         std::uint64_t umc_bytes, std::uint64_t handle_stream_start,
                         std::uint64_t size_bits, std::uint64_t first_new_entity,
                         std::uint32_t num_reactors, bool xdic_missing,
                         std::uint64_t decode_end_bit, const EntityHandleLayout& layout);

// The type code of the object with this handle; 0 when it cannot be framed.
std::int32_t peek_object_type(DwgParser& parser, ParseContext& context, std::uint64_t handle,
                              const std::uint8_t* object_data, std::uint64_t data_size, bool r2007,
                              bool r2010);

}  // namespace dwg
