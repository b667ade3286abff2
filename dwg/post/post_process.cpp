// Post-processing is not done yet: the drawing is left as the object loop built it.
#include "dwg/post/post_process.h"

namespace dwg {

void DwgParser::post_process(ParseContext& context, cad::PostProcessSink& sink, const std::uint8_t*,
                             std::uint64_t, bool) {
  post_process_objects(context, sink, version, sections, layer_handles, linetype_handles);
}

void post_process_objects(ParseContext&, cad::PostProcessSink&, DwgVersion, const DwgSections&,
                          const HandleIndexMap&, const HandleIndexMap&) {}

}  // namespace dwg
