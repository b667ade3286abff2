// Blocks are not built yet: BLOCK and ENDBLK are taken and add nothing.
#include "dwg/entities/block_bookkeeping.h"

#include "dwg/bits/object_type_codes.h"

namespace dwg {

bool track_block_boundary(const ObjectView& object, BlockTracking&, cad::PostProcessSink&) {
  return object.type() == kTypeBlock || object.type() == kTypeEndBlock;
}

}  // namespace dwg
