#pragma once

#include <cstdint>

#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// LAYER: adds the layer or refreshes the one of the same name. Its linetype
// is the first handle of the handle stream that `linetype_handles` maps. The
// layer's index, or -1 for a bad name or truncated data.
std::int32_t parse_layer(BitReader& reader, const ObjectView& object, cad::EntitySink& sink,
                         const VersionFeatures& version, const HandleIndexMap& linetype_handles);

}  // namespace dwg
