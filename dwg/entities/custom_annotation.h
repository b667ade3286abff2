#pragma once

#include <cstdint>

#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// Classifies a class-based annotation object, records its handle graph and
// adds proxy geometry for it. Called for every object after its common data.
void decode_custom_annotation(DwgParser& parser, ParseContext& context, std::int32_t type,
                              std::uint64_t handle, cad::EntitySink& sink,
                              const std::uint8_t* object_data, std::uint64_t data_size,
                              std::uint64_t offset, std::uint64_t size_bytes,
                              std::uint64_t ms_bytes, std::uint64_t umc_bytes,
                              std::uint64_t handle_stream_start, std::uint64_t size_bits,
                              bool graphic, bool r2007, const cad::Entity& tmpl,
                              std::uint64_t reader_bit);

}  // namespace dwg
