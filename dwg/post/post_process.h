#pragma once

#include "cad/post_process_sink.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// Resolves inserts and attributes, places entities in their space, layout or
// block, and reports references, fonts and styles.
void post_process_objects(const ParserState& state, ParseContext& context,
                          cad::PostProcessSink& sink);

}  // namespace dwg
