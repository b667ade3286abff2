// The parse summary is not reported yet.
#include "dwg/post/parse_summary.h"

namespace dwg {

void report_parse_summary(DwgParser&, ParseContext&, cad::PostProcessSink&, const std::uint8_t*,
                          std::uint64_t, bool) {}

}  // namespace dwg
