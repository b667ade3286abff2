#include "export/feature_properties.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "dwg/bits/object_type_codes.h"
#include "dwg/bits/object_type_list.h"
#include "export/json_quote.h"
#include "export/number_format.h"
#include "export/text_chunk.h"

namespace dwg {

namespace {

// Room for one member of a number, a colour or a boolean, its name included.
constexpr std::size_t kMemberRoom = 64;

// A member's name with what separates it from the text before, then its
// number; returns the end.
template <std::size_t N, std::integral T>
char* write_member(char* at, const char (&name)[N], T value) {
  return write_integer(write_literal(at, name), value);
}
template <std::size_t N>
char* write_member(char* at, const char (&name)[N], double value) {
  return write_plain_number(write_literal(at, name), value);
}

// A number's digits, written once for the members that carry it.
struct Digits {
  char text[kMaxNumberChars];
  std::size_t size;
};

Digits digits_of(std::uint64_t value) {
  Digits digits;
  digits.size = static_cast<std::size_t>(write_integer(digits.text, value) - digits.text);
  return digits;
}

// Copies the whole buffer, a fixed size, with room for it behind `at`;
// returns the end of the digits.
char* write_digits(char* at, const Digits& digits) {
  std::memcpy(at, digits.text, sizeof digits.text);
  return at + digits.size;
}

// The name of each type code with a row as a JSON string literal; empty for
// the others.
using QuotedTypeNames = std::array<std::string_view, kFirstClassType>;

constexpr QuotedTypeNames quoted_type_names() {
  QuotedTypeNames names{};
#define DWG_QUOTED_TYPE_NAME(code, constant, name, ...) names[code] = "\"" name "\"";
  DWG_OBJECT_TYPES(DWG_QUOTED_TYPE_NAME)
#undef DWG_QUOTED_TYPE_NAME
  return names;
}

constexpr QuotedTypeNames kQuotedTypeNames = quoted_type_names();

// The names are written as they are, so none may need an escape.
constexpr bool type_names_plain(const QuotedTypeNames& names) {
  for (const std::string_view quoted : names) {
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
      if (needs_json_escape(static_cast<unsigned char>(quoted[i]))) return false;
    }
  }
  return true;
}
static_assert(type_names_plain(quoted_type_names()));

std::string_view quoted_type_name(std::int32_t type_code) {
  const bool row = type_code >= 0 && type_code < kFirstClassType &&
                   !kQuotedTypeNames[static_cast<std::size_t>(type_code)].empty();
  return row ? kQuotedTypeNames[static_cast<std::size_t>(type_code)] : "\"CUSTOM\"";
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
  char* at = chunk.room(3 * kMemberRoom);
  // An entity's id is its handle, written signed.
  const Digits handle = digits_of(entity.handle);
  const auto id = static_cast<std::int64_t>(entity.handle);
  at = write_literal(at, ",\"cadEntityId\":");
  at = id < 0 ? write_integer(at, id) : write_digits(at, handle);
  at = write_digits(write_literal(at, ",\"cadHandle\":"), handle);
  at = write_literal(at, ",\"cadType\":");
  chunk.commit(at);
  chunk.put(quoted_type_name(entity.type_code));
  at = chunk.room(8 * kMemberRoom);
  at = write_member(at, ",\"cadTypeCode\":", static_cast<std::uint32_t>(entity.type_code));
  at = write_color_text(write_literal(at, ",\"cadColor\":\""), style.color);
  at = write_member(at, "\",\"cadLineweight\":", entity.lineweight);
  at = write_member(at, ",\"cadColorIndex\":", entity.color_index);
  at = write_member(at, ",\"cadLinetypeScale\":", entity.linetype_scale);
  const Digits owner = digits_of(entity.owner_handle);
  at = write_digits(write_literal(at, ",\"cadOwnerHandle\":"), owner);
  at = write_literal(at, ",\"cadBlockHeaderHandle\":");
  at = entity.block_header_handle == entity.owner_handle
           ? write_digits(at, owner)
           : write_integer(at, entity.block_header_handle);
  at = entity.in_block ? write_literal(at, ",\"cadInBlock\":true")
                       : write_literal(at, ",\"cadInBlock\":false");
  chunk.commit(at);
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

void put_feature_head(TextChunk& chunk, const ResolvedStyle& style, std::string_view type) {
  chunk.put("{\"layer\":");
  chunk.put(style.quoted_layer_name);
  chunk.put(",\"geometry\":{\"type\":\"");
  chunk.put(type);
  chunk.put("\",\"coordinates\":");
}

void put_feature_properties(TextChunk& chunk, const QuotedLayers& layers, const cad::Entity& entity,
                            const ResolvedStyle& style, std::string_view text,
                            const InsertContext* context) {
  put_common_properties(chunk, entity, style);
  put_original_layer(chunk, layers, entity, style);
  if (!text.empty()) {
    chunk.put(",\"cadText\":");
    chunk.put_quoted(text);
  }
  if (const cad::TextGeometry* text_geometry = entity.text()) {
    put_text_properties(chunk, *text_geometry);
  }
  if (context != nullptr && context->properties != nullptr) chunk.put(context->properties->text());
  chunk.put("}}\n");
}

std::string_view InsertProperties::text() const {
  if (!made_) {
    append_insert_properties(text_, block_name_, insert_handle_, insert_);
    made_ = true;
    made_bytes_ += static_cast<std::int64_t>(text_.size());
  }
  return text_;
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
