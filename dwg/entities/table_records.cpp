// Table records and layouts are not decoded yet: nothing is added and every
// layout reports that it could not be decoded.
#include "dwg/entities/table_records.h"

namespace dwg {

std::int32_t parse_table_object(BitReader&, const ObjectView&, cad::EntitySink&,
                                const VersionFeatures&, TableHandles&) {
  return -1;
}

std::int32_t parse_layout(const BitReader&, cad::EntitySink&, const VersionFeatures&) {
  return -1;
}

}  // namespace dwg
