#pragma once

#include "cad/entity_sink.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// Reads the LTYPE, LAYER and BLOCK_HEADER objects once, straight from the
// object data, so that their handle maps and block names exist before the
// first entity refers to them. Block names go to `names` by owner handle.
void prescan_tables(DwgParser& parser, cad::EntitySink& sink, HandleNameMap& names);

}  // namespace dwg
