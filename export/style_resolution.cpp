/*
 * Resolves the layer and colour an entity is written with, and formats colours as hex text.
 * QuotedLayers quotes each layer name once, so a resolved style can hold views of the quoted name
 * instead of quoting per entity. resolve_entity_style starts from layer "0" without a colour, then
 * applies the entity's layer, the insert context for layer "0", the colour index and last a true
 * colour. write_color_text turns the result into "#RRGGBB" through the precomputed hex pair table.
 */
#include "export/style_resolution.h"

#include <array>
#include <cstring>

#include "cad/color.h"
#include "export/json_quote.h"

namespace dwg {

namespace {

// The two upper-case hex digits of each byte.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = kHexDigits[byte >> 4];
    pairs[2 * byte + 1] = kHexDigits[byte & 0x0F];
  }
  return pairs;
}();

// The bytes are copied in memory order, so byte 0 of true_color becomes byte 0 of the colour,
// which write_color_text writes first.
std::uint32_t color_from_bytes(const std::array<std::uint8_t, 4>& bytes) {
  std::uint32_t color = 0;
  std::memcpy(&color, bytes.data(), sizeof color);
  return color;
}

}  // namespace

QuotedLayers::QuotedLayers(const std::vector<cad::Layer>& drawing_layers) : layers(drawing_layers) {
  quoted_names.reserve(layers.size());
  for (const cad::Layer& layer : layers) quoted_names.push_back(json_quote(layer.name));
}

ResolvedStyle resolve_entity_style(const QuotedLayers& layers, const cad::Entity& entity,
                                   const InsertContext* context) {
  ResolvedStyle style{"0", "\"0\"", kNoColor};
  if (entity.layer >= 0 && static_cast<std::size_t>(entity.layer) < layers.layers.size()) {
    const auto index = static_cast<std::size_t>(entity.layer);
    const cad::Layer& layer = layers.layers[index];
    if (!layer.name.empty()) {
      style.layer_name = layer.name;
      style.quoted_layer_name = layers.quoted_names[index];
      style.color = static_cast<std::uint32_t>(layer.color);
    }
  }
  // An out-of-range layer index or a layer with an empty name also leaves "0" here, so such an
  // entity takes the insert's layer too.
  if (context != nullptr && style.layer_name == "0") {
    style.layer_name = context->layer_name;
    style.quoted_layer_name = context->quoted_layer_name;
    style.color = context->color;
  }
  // Index 0 takes the insert's colour; any other value outside 1..255 keeps the layer's colour.
  if (entity.color_index >= 1 && entity.color_index <= 255) {
    style.color = cad::aci_to_rgba(entity.color_index);
  } else if (entity.color_index == 0 && context != nullptr) {
    style.color = context->color;
  }
  if (entity.has_true_color) style.color = color_from_bytes(entity.true_color);
  return style;
}

char* write_color_text(char* out, std::uint32_t color) {
  std::array<std::uint8_t, 4> bytes{};
  std::memcpy(bytes.data(), &color, sizeof color);
  *out++ = '#';
  for (std::size_t i = 0; i < 3; ++i) {
    std::memcpy(out, &kHexPairs[2 * std::size_t{bytes[i]}], 2);
    out += 2;
  }
  return out;
}

}  // namespace dwg
