#pragma once

#include "cad/entity_sink.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"

namespace dwg {

// Reports the container sections that no reader decodes.
void report_auxiliary_sections(DwgVersion version, const DwgSections& sections,
                               cad::EntitySink& sink);

}  // namespace dwg
