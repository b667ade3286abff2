#include "export/feature_properties.h"

#include "dwg/bits/object_type_table.h"
#include "export/json_quote.h"
#include "export/number_format.h"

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

}  // namespace

void append_common_properties(std::string& line, const cad::Entity& entity,
                              const ResolvedStyle& style) {
  line += "},\"properties\":{\"cadLayer\":";
  append_json_quoted(line, style.layer_name);
  line += ",\"cadEntityId\":";
  append_integer(line, entity.id);
  line += ",\"cadHandle\":";
  append_integer(line, entity.handle);
  line += ",\"cadType\":";
  append_json_quoted(line, type_name(entity.type_code));
  line += ",\"cadTypeCode\":";
  append_integer(line, static_cast<std::uint32_t>(entity.type_code));
  line += ",\"cadColor\":";
  append_json_quoted(line, color_text(style.color));
  line += ",\"cadLineweight\":";
  append_plain_number(line, entity.lineweight);
  line += ",\"cadColorIndex\":";
  append_integer(line, entity.color_index);
  line += ",\"cadLinetypeScale\":";
  append_plain_number(line, entity.linetype_scale);
  line += ",\"cadOwnerHandle\":";
  append_integer(line, entity.owner_handle);
  line += ",\"cadBlockHeaderHandle\":";
  append_integer(line, entity.block_header_handle);
  line += ",\"cadInBlock\":";
  line += entity.in_block ? "true" : "false";
}

void append_text_properties(std::string& line, const cad::TextGeometry& text) {
  line += ",\"cadTextHeight\":";
  append_plain_number(line, text.height);
  line += ",\"cadTextRotation\":";
  append_plain_number(line, text.rotation);
  if (!text.is_attribute) return;
  line += ",\"cadTag\":";
  append_json_quoted(line, text.tag);
  line += ",\"cadValue\":";
  append_json_quoted(line, text.text);
}

void append_insert_properties(std::string& line, const InsertContext& context) {
  line += ",\"cadBlockName\":";
  append_json_quoted(line, context.block_name);
  line += ",\"cadInsertHandle\":";
  append_integer(line, context.insert_handle);
  append_attribute_members(line, context.insert);
}

}  // namespace dwg
