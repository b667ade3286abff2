// The header variables are not probed yet.
#include "dwg/objects/dwg_parser.h"

namespace dwg {

DwgStatus DwgParser::probe_header_variables(cad::EntitySink&) {
  return {};
}

}  // namespace dwg
