// Blocks are not built yet: BLOCK and ENDBLK are taken and add nothing.
#include "dwg/entities/block_bookkeeping.h"

#include "dwg/bits/object_type_codes.h"

namespace dwg {

bool track_block_boundary(DwgParser&, ParseContext&, std::int32_t type, std::uint64_t,
                          cad::PostProcessSink&, const std::uint8_t*, std::uint64_t, std::uint64_t,
                          std::uint64_t, std::uint64_t, std::uint64_t) {
  return type == kTypeBlock || type == kTypeEndBlock;
}

}  // namespace dwg
