// Custom annotation objects are not interpreted yet: nothing is recorded or added.
#include "dwg/entities/custom_annotation.h"

namespace dwg {

void decode_custom_annotation(DwgParser&, ParseContext&, std::int32_t, std::uint64_t,
                              cad::EntitySink&, const std::uint8_t*, std::uint64_t, std::uint64_t,
                              std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                              std::uint64_t, bool, bool, const cad::Entity&, std::uint64_t) {}

}  // namespace dwg
