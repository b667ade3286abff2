#pragma once

#include "cad/entity_sink.h"
#include "dwg/bits/dwg_status.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"

namespace dwg {

// Probes the header-variables section and reports what it finds.
DwgStatus probe_header_variables(DwgVersion version, const DwgSections& sections,
                                 cad::EntitySink& sink);

}  // namespace dwg
