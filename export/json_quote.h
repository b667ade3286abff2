#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dwg {

// A byte written as an escape: below 0x20, a double quote or a backslash.
constexpr bool needs_json_escape(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

// Room write_json_quoted needs for a text of `size` bytes.
constexpr std::size_t quoted_room(std::size_t size) {
  return 6 * size + 2;
}

// Writes text as a JSON string literal into room for quoted_room(size)
// chars; returns the end. Bytes from 0x20 up (UTF-8 included) pass unchanged.
char* write_json_quoted(char* out, std::string_view text);

// Appends text as a JSON string literal.
void append_json_quoted(std::string& out, std::string_view text);

// text as a JSON string literal.
std::string json_quote(std::string_view text);

}  // namespace dwg
