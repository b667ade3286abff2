// Table records and layouts are not decoded yet: nothing is added and every
// layout reports that it could not be decoded.
#include "dwg/entities/table_records.h"

namespace dwg {

std::int32_t parse_table_object(BitReader&, std::int32_t, cad::EntitySink&, DwgVersion,
                                std::uint64_t, std::uint64_t, std::uint64_t, HandleIndexMap&,
                                HandleIndexMap&, HandleIndexMap&, HandleIndexMap&) {
  return -1;
}

std::int32_t parse_layout(const BitReader&, cad::EntitySink&, DwgVersion) {
  return -1;
}

}  // namespace dwg
