#pragma once

#include <cstdint>

#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"

namespace dwg {

// LTYPE: adds the linetype with its name, description and dash lengths. The
// linetype's index, or -1 for truncated data.
std::int32_t parse_linetype(BitReader& reader, cad::EntitySink& sink,
                            const VersionFeatures& version);

}  // namespace dwg
