/*
 * Makes two corrections over the entities already in the sink. apply_default_text_style gives each
 * text entity whose style index is 0 or negative the first text style not marked as a dimension
 * style. keep_defpoints_in_dimension_blocks moves points on layer DEFPOINTS into their header's
 * block, by block index, when that header's name marks an anonymous dimension block.
 */
#include "dwg/post/entity_corrections.h"

#include <cctype>
#include <string>

#include "dwg/bits/debug_log.h"
#include "dwg/container/to_upper.h"

namespace dwg {

namespace {

bool is_defpoints_layer(const std::vector<cad::Layer>& layers, std::int32_t layer) {
  return layer >= 0 && static_cast<std::size_t>(layer) < layers.size() &&
         to_upper(layers[static_cast<std::size_t>(layer)].name) == "DEFPOINTS";
}

// "*D..." in any letter case.
bool is_dimension_block_name(const std::string& name) {
  return name.size() >= 2 && name[0] == '*' &&
         std::toupper(static_cast<unsigned char>(name[1])) == 'D';
}

}  // namespace

void apply_default_text_style(PostInputs& inputs) {
  const std::vector<cad::TextStyle>& styles = inputs.sink.text_styles();
  std::int32_t style = -1;
  // The loop stops at the first style that is not a dimension style; styles [dimension, plain,
  // plain] give style 1. With none, no text changes.
  for (std::size_t s = 0; s < styles.size() && style < 0; ++s) {
    if (!styles[s].is_dimension_style) style = static_cast<std::int32_t>(s);
  }
  if (style < 0) return;
  for (cad::Entity& entity : inputs.sink.entities()) {
    cad::TextGeometry* text = entity.text();
    // Index 0 counts as unset here, so a text that names style 0 also receives the chosen style.
    if (text != nullptr && text->text_style_index <= 0) text->text_style_index = style;
  }
}

void keep_defpoints_in_dimension_blocks(PostInputs& inputs) {
  std::vector<cad::Entity>& entities = inputs.sink.entities();
  std::vector<cad::Block>& blocks = inputs.sink.blocks();
  const std::vector<cad::Layer>& layers = inputs.sink.layers();
  const HandleIndexMap& indices = inputs.context.blocks.block_index_by_handle;
  BlockMembership membership;
  std::size_t moved = 0;
  for (std::size_t e = 0; e < entities.size(); ++e) {
    cad::Entity& entity = entities[e];
    const std::uint64_t header = entity.block_header_handle;
    // Only points with a nonzero header handle, a layer index inside the layer list, and a header
    // name starting with '*D' in any letter case go on.
    if (entity.kind != cad::GeometryKind::point || header == 0 ||
        !is_defpoints_layer(layers, entity.layer) ||
        !is_dimension_block_name(inputs.block_name_for_handle(header))) {
      continue;
    }
    const auto found = indices.find(header);
    // A block index outside the drawing's blocks changes nothing.
    if (found == indices.end() || found->second < 0 ||
        static_cast<std::size_t>(found->second) >= blocks.size()) {
      continue;
    }
    entity.in_block = true;
    entity.owner_block = found->second;
    membership.add(blocks, found->second, static_cast<std::int32_t>(e));
    ++moved;
  }
  if (moved != 0) debug_log("[DWG] DEFPOINTS POINT forced in_block: %zu\n", moved);
}

}  // namespace dwg
