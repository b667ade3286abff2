// The header variables are not probed yet.
#include "dwg/container/header_variables_probe.h"

namespace dwg {

DwgStatus probe_header_variables(DwgVersion, const DwgSections&, cad::EntitySink&) {
  return {};
}

}  // namespace dwg
