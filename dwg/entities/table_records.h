#pragma once

#include <cstdint>

#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// Decodes a table record (layer, linetype, style, dimension style, active
// viewport) from the main reader, positioned after the common data, and maps
// the object's handle to the record's index. The record's index, or -1 for
// another type or a record that cannot be decoded.
std::int32_t parse_table_object(BitReader& reader, const ObjectView& object, cad::EntitySink& sink,
                                const VersionFeatures& version, TableHandles& tables);

// Decodes a LAYOUT object from a copy of the reader. The layout's index, or
// -1 when it cannot be decoded.
std::int32_t parse_layout(const BitReader& reader, cad::EntitySink& sink,
                          const VersionFeatures& version);

}  // namespace dwg
