// The parse summary is not reported yet.
#include "dwg/post/parse_summary.h"

namespace dwg {

void report_parse_summary(const ParserState&, ParseContext&, cad::PostProcessSink&) {}

}  // namespace dwg
