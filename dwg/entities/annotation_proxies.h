#pragma once

#include "cad/entity_sink.h"
#include "dwg/entities/custom_annotation.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// Proxy geometry from the plausible values in an annotation object's bytes,
// in model space with the template's common data.

// A multiline text and leader lines for a note.
void add_note_proxy(const AnnotationObject& annotation, CustomAnnotationState& state,
                    cad::EntitySink& sink);

// A leader line, a bubble circle and its ordinal label for a datum target.
void add_datum_proxy(const AnnotationObject& annotation, CustomAnnotationState& state,
                     cad::EntitySink& sink);

// A filled parallelogram from a wipeout's insertion point and pixel vectors.
void add_wipeout_proxy(const AnnotationObject& annotation, cad::EntitySink& sink);

}  // namespace dwg
