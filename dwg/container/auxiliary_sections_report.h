#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cad/entity_sink.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"

namespace dwg {

// Reports each auxiliary section named like ACDS or PROTOTYPE (any case) as
// a diagnostic with its size and index markers; with the debug switch on,
// also what the raw probes find in it.
void report_auxiliary_sections(DwgVersion version, const DwgSections& sections,
                               cad::EntitySink& sink);

// The distinct index markers among `strings`, in marker order, at most `cap`.
std::vector<std::string> extract_aux_markers(const std::vector<std::string>& strings,
                                             std::uint64_t cap);

// 0 DATIDX, 1 SEGIDX, 2 PRVSAV, 3 JARD, 4 other IDX, 5 none (any case).
int aux_marker_rank(const std::string& text);

}  // namespace dwg
