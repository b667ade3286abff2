#pragma once

#include "cad/entity_sink.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// Reads the LTYPE, LAYER and BLOCK_HEADER objects once, straight from the
// object data, so that their handle maps, block names and base points exist
// before the first entity or block refers to them.
void prescan_tables(DwgParser& parser, cad::EntitySink& sink, BlockMaps& blocks);

}  // namespace dwg
