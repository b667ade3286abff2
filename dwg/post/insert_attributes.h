#pragma once

#include "dwg/post/post_inputs.h"

namespace dwg {

// Gives every INSERT the index of the block it references and the ATTRIB
// entities that belong to it. Inserts and owners are visited in entity
// order, so the insert that claims a shared ATTRIB is the first one.
void resolve_inserts_and_attributes(PostInputs& inputs);

}  // namespace dwg
