#pragma once

#include <functional>

#include "dwg/entities/entity_dispatcher.h"
#include "tests/support/bit_writer.h"

namespace testsupport {

// Writes the type-specific data of one object.
using BitFixture = std::function<void(BitWriter&)>;

// An entity decoder taking the template, the sink and the version; its outcome
// is dropped.
using DecoderMethod = std::function<void(dwg::EntityDecoder&, const cad::Entity&, cad::EntitySink&,
                                         const dwg::VersionFeatures&)>;

}  // namespace testsupport
