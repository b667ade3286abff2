#pragma once

#include <cstdint>

#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"

namespace dwg {

// DIMSTYLE: adds a text style marked as a dimension style, with its scale,
// sizes and colours from R2000 on and its name only before. The style's
// index, or -1 for truncated data.
std::int32_t parse_dim_style(BitReader& reader, cad::EntitySink& sink,
                             const VersionFeatures& version);

}  // namespace dwg
