#pragma once

#include <cstdint>

#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// Decodes a table record (layer, linetype, style, dimension style, active
// viewport, ...) and maps its handle to the record's index. The record's
// index, or -1.
std::int32_t parse_table_object(BitReader& reader, std::int32_t type, cad::EntitySink& sink,
                                DwgVersion version, std::uint64_t size_bits,
                                std::uint64_t handle_stream_start, std::uint64_t handle,
                                HandleIndexMap& layer_handles, HandleIndexMap& linetype_handles,
                                HandleIndexMap& text_style_handles,
                                HandleIndexMap& dim_style_handles);

// Decodes a LAYOUT object from a copy of the reader. The layout's index, or
// -1 when it cannot be decoded.
std::int32_t parse_layout(const BitReader& reader, cad::EntitySink& sink, DwgVersion version);

}  // namespace dwg
