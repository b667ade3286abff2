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

// A CMC colour with bytes R, G, B, A: up to R2000 from its palette index;
// from R2004 on by the method in the top byte of its colour value, a palette
// index in the low byte (0xC3) or an RGB colour (0xC2). -1 for none.
std::int32_t cmc_rgba(const CmcColor& color, const VersionFeatures& version);

// Reads past `count` BD values.
void skip_bd(BitReader& reader, int count);

}  // namespace dwg
