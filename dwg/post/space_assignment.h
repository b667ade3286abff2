#pragma once

#include "dwg/post/post_inputs.h"

namespace dwg {

// Places every entity in model space, in paper space with its layout, or
// in a block, from the layouts, the block headers' handle lists and the
// owner candidates; entities are visited in entity order.
void assign_spaces(PostInputs& inputs);

}  // namespace dwg
