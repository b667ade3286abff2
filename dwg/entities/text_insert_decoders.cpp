// Text, multiline text, tolerance and insert decoders: not decoded yet, so
// they add no entity.
#include "dwg/entities/entity_dispatcher.h"

namespace dwg {

void EntityDecoder::decode_text(const cad::Entity&, cad::EntitySink&, const VersionFeatures&,
                                bool) {}

void EntityDecoder::decode_mtext(const cad::Entity&, cad::EntitySink&, const VersionFeatures&) {}

void EntityDecoder::decode_tolerance(const cad::Entity&, cad::EntitySink&, const VersionFeatures&) {
}

void EntityDecoder::decode_insert(const cad::Entity&, cad::EntitySink&, const VersionFeatures&,
                                  bool) {}

}  // namespace dwg
