// The auxiliary sections are not reported yet.
#include "dwg/objects/dwg_parser.h"

namespace dwg {

void DwgParser::report_auxiliary_sections(cad::EntitySink&) {}

}  // namespace dwg
