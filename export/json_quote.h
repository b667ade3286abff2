#pragma once

#include <string>
#include <string_view>

namespace dwg {

// Appends text as a JSON string literal; bytes from 0x20 up (UTF-8 included)
// pass unchanged.
void append_json_quoted(std::string& out, std::string_view text);

// text as a JSON string literal.
std::string json_quote(std::string_view text);

}  // namespace dwg
