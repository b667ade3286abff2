#pragma once

#include <cstdint>
#include <functional>

#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// One object as the custom annotation reader sees it: its view, whether it
// is graphic, its template entity and the main reader's position after the
// common data.
struct AnnotationObject {
  const ObjectView& object;
  bool graphic;
  const cad::Entity& tmpl;
  std::uint64_t reader_bit;
};

// The type code of the object with a handle, 0 when it cannot be
// determined; supplied by the object loop.
using ObjectTypeLookup = std::function<std::int32_t(std::uint64_t handle)>;

// Classifies a class-based annotation object, records its handle graph and
// adds proxy geometry for it. Called for every object after its common data.
void decode_custom_annotation(const AnnotationObject& annotation, const VersionFeatures& version,
                              const DwgSections& sections, const ObjectTypeLookup& types,
                              CustomAnnotationState& state, cad::EntitySink& sink);

}  // namespace dwg
