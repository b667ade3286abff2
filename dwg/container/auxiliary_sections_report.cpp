// The auxiliary sections are not reported yet.
#include "dwg/container/auxiliary_sections_report.h"

namespace dwg {

void report_auxiliary_sections(DwgVersion, const DwgSections&, cad::EntitySink&) {}

}  // namespace dwg
