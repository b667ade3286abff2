#pragma once

#include "dwg/post/post_inputs.h"

namespace dwg {

// Ties every top-level model-space entity to the viewport of its layout
// (else the active VPORT record) and moves a viewport's target and view
// centre to the geometry when they lie more than 1e6 units apart in Y.
void correct_viewport_targets(PostInputs& inputs);

}  // namespace dwg
