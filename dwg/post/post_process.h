#pragma once

#include "cad/post_process_sink.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

// Resolves inserts and attributes, places entities in their space, layout or
// block, and reports references, fonts and styles.
void post_process_objects(ParseContext& context, cad::PostProcessSink& sink, DwgVersion version,
                          const DwgSections& sections, const HandleIndexMap& layer_handles,
                          const HandleIndexMap& linetype_handles);

}  // namespace dwg
