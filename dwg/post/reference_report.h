#pragma once

#include "dwg/post/post_inputs.h"

namespace dwg {

// Reports what the drawing needs from outside itself: external-reference
// blocks, SHX fonts and a plot style table.
void report_external_references(PostInputs& inputs);
void report_plot_style_table(PostInputs& inputs);

}  // namespace dwg
