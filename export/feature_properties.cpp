#include "export/feature_properties.h"

#include "dwg/bits/object_type_table.h"
#include "export/json_quote.h"
#include "export/number_format.h"
#include "export/text_chunk.h"

namespace dwg {

namespace {

const char* type_name(std::int32_t type_code) {
  const ObjectTypeInfo* info = find_object_type_info(type_code);
  return info != nullptr ? info->name : "CUSTOM";
}

// An attribute key that could be taken for one of the writer's own.
std::string attribute_key(const std::string& tag) {
  if (tag.starts_with("cad") || tag == "__morlixFeatureId") return "dwg_" + tag;
  return tag;
}

void append_attribute_members(std::string& line, const cad::InsertGeometry& insert) {
  if (insert.attributes.empty()) return;
  line += ",\"cadAttributes\":{";
  bool first = true;
  for (const cad::AttributeRef& attribute : insert.attributes) {
    if (attribute.tag.empty()) continue;
    if (!first) line += ',';
    first = false;
    append_json_quoted(line, attribute.tag);
    line += ':';
    append_json_quoted(line, attribute.value);
  }
  line += '}';
  for (const cad::AttributeRef& attribute : insert.attributes) {
    if (attribute.tag.empty()) continue;
    line += ',';
    append_json_quoted(line, attribute_key(attribute.tag));
    line += ':';
    append_json_quoted(line, attribute.value);
  }
}

// "},\"properties\":{" and the members every feature carries, from
// "cadLayer" to "cadInBlock".
void put_common_properties(TextChunk& chunk, const cad::Entity& entity,
                           const ResolvedStyle& style) {
  chunk.put("},\"properties\":{\"cadLayer\":");
  chunk.put(style.quoted_layer_name);
  chunk.put(",\"cadEntityId\":");
  // An entity's id is its handle, written signed.
  chunk.put_integer(static_cast<std::int64_t>(entity.handle));
  chunk.put(",\"cadHandle\":");
  chunk.put_integer(entity.handle);
  chunk.put(",\"cadType\":");
  chunk.put_quoted(type_name(entity.type_code));
  chunk.put(",\"cadTypeCode\":");
  chunk.put_integer(static_cast<std::uint32_t>(entity.type_code));
  chunk.put(",\"cadColor\":");
  char* at = chunk.room(kColorChars + 2);
  *at++ = '"';
  at = write_color_text(at, style.color);
  *at++ = '"';
  chunk.commit(at);
  chunk.put(",\"cadLineweight\":");
  chunk.put_plain_number(entity.lineweight);
  chunk.put(",\"cadColorIndex\":");
  chunk.put_integer(entity.color_index);
  chunk.put(",\"cadLinetypeScale\":");
  chunk.put_plain_number(entity.linetype_scale);
  chunk.put(",\"cadOwnerHandle\":");
  chunk.put_integer(entity.owner_handle);
  chunk.put(",\"cadBlockHeaderHandle\":");
  chunk.put_integer(entity.block_header_handle);
  chunk.put(",\"cadInBlock\":");
  if (entity.in_block) {
    chunk.put("true");
  } else {
    chunk.put("false");
  }
}

// "cadOriginalLayer" when the entity's own layer is not the one written.
void put_original_layer(TextChunk& chunk, const QuotedLayers& layers, const cad::Entity& entity,
                        const ResolvedStyle& style) {
  if (entity.layer < 0 || static_cast<std::size_t>(entity.layer) >= layers.layers.size()) return;
  const auto index = static_cast<std::size_t>(entity.layer);
  if (layers.layers[index].name == style.layer_name) return;
  chunk.put(",\"cadOriginalLayer\":");
  chunk.put(layers.quoted_names[index]);
}

// "cadTextHeight", "cadTextRotation" and, for an attribute, "cadTag" and
// "cadValue".
void put_text_properties(TextChunk& chunk, const cad::TextGeometry& text) {
  chunk.put(",\"cadTextHeight\":");
  chunk.put_plain_number(text.height);
  chunk.put(",\"cadTextRotation\":");
  chunk.put_plain_number(text.rotation);
  if (text.is_attribute) {
    chunk.put(",\"cadTag\":");
    chunk.put_quoted(text.tag);
    chunk.put(",\"cadValue\":");
    chunk.put_quoted(text.text);
  }
}

}  // namespace

void append_feature_head(std::string& line, const ResolvedStyle& style, std::string_view type) {
  TextChunk chunk(line);
  chunk.put("{\"layer\":");
  chunk.put(style.quoted_layer_name);
  chunk.put(",\"geometry\":{\"type\":\"");
  chunk.put(type);
  chunk.put("\",\"coordinates\":");
  chunk.flush();
}

void append_feature_properties(std::string& line, const QuotedLayers& layers,
                               const cad::Entity& entity, const ResolvedStyle& style,
                               std::string_view text, const InsertContext* context) {
  TextChunk chunk(line);
  put_common_properties(chunk, entity, style);
  put_original_layer(chunk, layers, entity, style);
  if (!text.empty()) {
    chunk.put(",\"cadText\":");
    chunk.put_quoted(text);
  }
  if (const cad::TextGeometry* text_geometry = entity.text()) {
    put_text_properties(chunk, *text_geometry);
  }
  if (context != nullptr) chunk.put(context->properties);
  chunk.put("}}\n");
  chunk.flush();
}

void append_insert_properties(std::string& text, std::string_view block_name,
                              std::uint64_t insert_handle, const cad::InsertGeometry& insert) {
  if (insert_handle == 0) return;
  text += ",\"cadBlockName\":";
  append_json_quoted(text, block_name);
  text += ",\"cadInsertHandle\":";
  append_integer(text, insert_handle);
  append_attribute_members(text, insert);
}

}  // namespace dwg
