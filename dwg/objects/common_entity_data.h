#pragma once

#include <cstdint>

#include "cad/entity.h"
#include "dwg/bits/bit_reader.h"

namespace dwg {

class DwgParser;

// What the common data of a graphic object says about its handle stream.
struct EntityHandleLayout {
  // 0: the owner handle is stored; 1 paper space and 2 model space store none.
  std::uint8_t entity_mode = 0;
  // R14 and R2000: no previous/next entity handles are stored.
  bool no_links = true;
  // R14: no linetype handle follows the layer.
  bool linetype_by_layer = true;
};

// Reads the common data at the reader's position into the template entity
// (colour, linetype scale, visibility, linetype and plot-style markers,
// lineweight). False when the reader's error flag is set afterwards.
bool read_entity_common(DwgParser& parser, BitReader& reader, bool graphic, bool r2010,
                        std::int32_t type, cad::Entity& entity, std::uint32_t& num_reactors,
                        bool& xdic_missing, EntityHandleLayout& layout);

}  // namespace dwg
