#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cad/entity.h"
#include "export/style_resolution.h"

namespace dwg {

// Appends "},\"properties\":{" and the members every feature carries, from
// "cadLayer" to "cadInBlock".
void append_common_properties(std::string& line, const cad::Entity& entity,
                              const ResolvedStyle& style);

// "cadTextHeight", "cadTextRotation" and, for an attribute, "cadTag" and
// "cadValue".
void append_text_properties(std::string& line, const cad::TextGeometry& text);

// "cadBlockName", "cadInsertHandle" and the insert's attributes, both as the
// "cadAttributes" object and as members of their own: the same for every
// feature inside the insert. Nothing for an insert without a handle.
void append_insert_properties(std::string& text, std::string_view block_name,
                              std::uint64_t insert_handle, const cad::InsertGeometry& insert);

}  // namespace dwg
