// Dimension, leader, multileader and viewport decoders: not decoded yet, so
// they add no entity.
#include "dwg/entities/entity_dispatcher.h"

namespace dwg {

void EntityDecoder::decode_dimension(const cad::Entity&, cad::EntitySink&, const VersionFeatures&,
                                     std::int32_t) {}

void EntityDecoder::decode_leader(const cad::Entity&, cad::EntitySink&, const VersionFeatures&) {}

void EntityDecoder::decode_multileader(const cad::Entity&, cad::EntitySink&,
                                       const VersionFeatures&) {}

void EntityDecoder::decode_viewport(const cad::Entity&, cad::EntitySink&, const VersionFeatures&) {}

}  // namespace dwg
