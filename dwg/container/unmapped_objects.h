#pragma once

#include "dwg/container/dwg_sections.h"
#include "dwg/container/object_locator.h"

namespace dwg {

// After an object map that ended early: the objects it no longer lists,
// found where the object data keeps them, each right after the one before.
// From the end of each mapped object that frames up to the next mapped
// offset, objects are framed one after another as a byte scan accepts them;
// those whose own handle lies above every handle of the map, which lists its
// handles in ascending order, are added to `sections.handle_offsets` and
// counted in `object_map_reading.objects_found`. A handle found twice is
// ambiguous: left out and counted in `objects_ambiguous`. Each walk ends at
// the first position that does not frame, so the walks take one framing per
// object found or mapped.
void add_unmapped_objects(const ObjectLocator& locator, DwgSections& sections);

}  // namespace dwg
