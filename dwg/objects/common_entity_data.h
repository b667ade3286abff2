#pragma once

#include <cstdint>

#include "cad/entity.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"

namespace dwg {

// What the common data of a graphic object says about its handle stream.
struct EntityHandleLayout {
  std::uint32_t num_reactors = 0;
  // R2004 and later: no extension dictionary handle is stored.
  bool xdic_missing = false;
  // 0: the owner handle is stored; 1 paper space and 2 model space store none.
  std::uint8_t entity_mode = 0;
  // R14 and R2000: no previous/next entity handles are stored.
  bool no_links = true;
  // R14: no linetype handle follows the layer.
  bool linetype_by_layer = true;
  // R2004 and later: a colour-book colour, whose DBCOLOR handle follows the
  // extension dictionary.
  bool color_book = false;
};

// Gives the entity the true colour of a 32-bit colour value whose top byte
// is the RGB colour method (0xC2); any other value leaves it unchanged.
void set_true_color(cad::Entity& entity, std::uint32_t value);

// Reads the common data at the reader's position into the template entity
// (colour, linetype scale, visibility, linetype and plot-style markers,
// lineweight) and the layout of its handle stream; for a non-graphic object
// only the reactor count and flags, which it skips. False when the reader's
// error flag is set afterwards.
bool read_entity_common(const VersionFeatures& version, BitReader& reader, bool graphic,
                        cad::Entity& entity, EntityHandleLayout& layout);

}  // namespace dwg
