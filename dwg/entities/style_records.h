#pragma once

#include <cstdint>

#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"

namespace dwg {

// STYLE: adds the text style with its font files, sizes and flags. The
// style's index, or -1 for truncated data.
std::int32_t parse_text_style(BitReader& reader, cad::EntitySink& sink,
                              const VersionFeatures& version);

}  // namespace dwg
