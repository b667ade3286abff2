// Blocks are not built yet: BLOCK and ENDBLK are taken and add nothing.
#include "dwg/entities/block_bookkeeping.h"

namespace dwg {

namespace {
constexpr std::int32_t kBlockType = 4;
constexpr std::int32_t kEndBlockType = 5;
}  // namespace

bool track_block_boundary(DwgParser&, ParseContext&, std::int32_t type, std::uint64_t,
                          cad::PostProcessSink&, const std::uint8_t*, std::uint64_t, std::uint64_t,
                          std::uint64_t, std::uint64_t, std::uint64_t) {
  return type == kBlockType || type == kEndBlockType;
}

}  // namespace dwg
