#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dwg {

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
