#pragma once

#include "cad/post_process_sink.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// Turns the object loop's counters into diagnostics and debug lines.
void report_parse_summary(const ParserState& state, ParseContext& context,
                          cad::PostProcessSink& sink);

}  // namespace dwg
