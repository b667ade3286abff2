#pragma once

#include "dwg/post/post_inputs.h"

namespace dwg {

// Gives texts without a style the first style that is no dimension style.
void apply_default_text_style(PostInputs& inputs);

// Puts the points on layer DEFPOINTS that an anonymous dimension block's
// header owns into that block.
void keep_defpoints_in_dimension_blocks(PostInputs& inputs);

}  // namespace dwg
