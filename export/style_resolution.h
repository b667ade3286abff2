#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cad/entity.h"
#include "cad/records.h"
#include "export/insert_context.h"

namespace dwg {

inline constexpr std::uint32_t kNoColor = 0xFFFFFFFF;

// A drawing's layers with each name quoted once as a JSON string literal.
struct QuotedLayers {
  explicit QuotedLayers(const std::vector<cad::Layer>& drawing_layers);

  const std::vector<cad::Layer>& layers;
  std::vector<std::string> quoted_names;  // by layer index
};

// The layer name and its quoted form are views of the drawing's layer name
// or of the insert context's, which outlive it.
struct ResolvedStyle {
  std::string_view layer_name;
  std::string_view quoted_layer_name;
  std::uint32_t color = kNoColor;  // bytes R, G, B, A
};

// Layer name and colour of an entity: its own layer, the insert's for layer
// "0" and colour by block, then the colour index, then a true colour.
ResolvedStyle resolve_entity_style(const QuotedLayers& layers, const cad::Entity& entity,
                                   const InsertContext* context);

inline constexpr std::size_t kColorChars = 7;

// Writes "#RRGGBB" from bytes 0, 1 and 2 of a colour; returns the end.
char* write_color_text(char* out, std::uint32_t color);

}  // namespace dwg
