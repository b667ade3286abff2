#pragma once

#include <cstdint>

#include "cad/post_process_sink.h"
#include "dwg/container/object_view.h"
#include "dwg/objects/common_entity_data.h"

namespace dwg {

class DwgParser;
struct ParseContext;

// Reads the handle stream of a graphic object after its decoder ran and
// gives the entities it added (from `first_new_entity` on) their layer,
// linetype, text style and owner; records owners, the block references of
// inserts and the frozen layers of viewports in the context. `decode_end_bit`
// is the entity reader's position after the decoder.
void read_entity_handles(DwgParser& parser, ParseContext& context, const ObjectView& object,
                         cad::PostProcessSink& sink, std::uint64_t first_new_entity,
                         std::uint64_t decode_end_bit, const EntityHandleLayout& layout);

// Records the handle and owner of the entities from `first` on, which were
// assembled from earlier objects (a classic polyline) and carry their own.
void record_assembled_entities(ParseContext& context, cad::PostProcessSink& sink,
                               std::uint64_t first);

}  // namespace dwg
