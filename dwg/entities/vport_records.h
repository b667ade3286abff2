#pragma once

#include <cstdint>

#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"

namespace dwg {

// VPORT: adds the viewport table record's view (centre, size, target,
// twist) and its corners on the screen. The viewport's index, or -1 for
// truncated data or a view of no plausible size.
std::int32_t parse_active_vport(BitReader& reader, cad::EntitySink& sink,
                                const VersionFeatures& version);

}  // namespace dwg
