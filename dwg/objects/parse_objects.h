#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "cad/entity_sink.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// Reads the LTYPE, LAYER and BLOCK_HEADER objects once, straight from the
// object data, so that their handle maps and block names exist before the
// first entity refers to them.
void prescan_tables(DwgParser& parser, const std::uint8_t* data, std::uint64_t size, bool r2007,
                    bool r2010, cad::EntitySink& sink,
                    std::unordered_map<std::uint64_t, std::string>& names);

}  // namespace dwg
