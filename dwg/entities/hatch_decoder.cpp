// Hatch decoder: not decoded yet, so it adds no entity.
#include "dwg/entities/entity_dispatcher.h"

namespace dwg {

void EntityDecoder::decode_hatch(const cad::Entity&, cad::EntitySink&, const VersionFeatures&) {}

}  // namespace dwg
