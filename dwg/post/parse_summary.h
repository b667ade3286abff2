#pragma once

#include <cstdint>

#include "cad/post_process_sink.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// Turns the object loop's counters into diagnostics and debug lines.
void report_parse_summary(DwgParser& parser, ParseContext& context, cad::PostProcessSink& sink,
                          const std::uint8_t* object_data, std::uint64_t data_size, bool r2010);

}  // namespace dwg
