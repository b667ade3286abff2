#pragma once

#include <cstdint>
#include <string>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// What every table record stores first: its name (from R2007 on in the
// string stream), then the xref flags, which are read past. From R2007 on
// the xref index is gone: two flag bits follow the name.
std::string read_table_entry_name(BitReader& reader, const VersionFeatures& version);

// The index of the first of the object's handle-stream handles, at most
// `max_handles`, that `known` maps; -1 when none is.
std::int32_t find_mapped_handle(const ObjectView& object, const HandleIndexMap& known,
                                std::uint32_t max_handles);

// A colour with bytes R, G, B, A as aci_to_rgba from 0xRRGGBB.
std::int32_t rgb_to_rgba(std::uint32_t rgb);

// A palette colour for 1..255, else -1.
std::int32_t palette_color(std::int32_t index);

}  // namespace dwg
