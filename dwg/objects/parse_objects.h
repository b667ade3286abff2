#pragma once

#include <cstdint>

#include "cad/entity_sink.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// The objects of the map that frame at their offset under their own handle,
// and of them the graphic ones: what the object loop reads without recovery.
struct MapCensus {
  std::uint64_t objects = 0;
  std::uint64_t graphic = 0;
};

// Reads the LTYPE, LAYER and BLOCK_HEADER objects once, straight from the
// object data, so that their handle maps, block names and base points exist
// before the first entity or block refers to them; counts the objects on the
// way.
MapCensus prescan_tables(DwgParser& parser, cad::EntitySink& sink, BlockMaps& blocks);

}  // namespace dwg
