#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cad/entity.h"
#include "export/style_resolution.h"
#include "export/text_chunk.h"

namespace dwg {

// What comes before a feature's coordinates, from "{\"layer\":" to
// "\"coordinates\":". The type is one of the writer's own names, which need no
// escape.
void put_feature_head(TextChunk& line, const ResolvedStyle& style, std::string_view type);

// What follows a feature's coordinates to the end of its line: the members
// every feature carries, from "cadLayer" to "cadInBlock", "cadOriginalLayer"
// when the entity's own layer is not the one written, "cadText", a text
// entity's members and the insert's.
void put_feature_properties(TextChunk& line, const QuotedLayers& layers, const cad::Entity& entity,
                            const ResolvedStyle& style, std::string_view text,
                            const InsertContext* context);

// "cadBlockName", "cadInsertHandle" and the insert's attributes, both as the
// "cadAttributes" object and as members of their own: the same for every
// feature inside the insert. Nothing for an insert without a handle.
void append_insert_properties(std::string& text, std::string_view block_name,
                              std::uint64_t insert_handle, const cad::InsertGeometry& insert);

}  // namespace dwg
