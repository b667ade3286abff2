// Post-processing is not done yet: the drawing is left as the object loop built it.
#include "dwg/post/post_process.h"

namespace dwg {

void post_process_objects(const ParserState&, ParseContext&, cad::PostProcessSink&) {}

}  // namespace dwg
