#include "export/json_quote.h"

namespace dwg {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_escaped_byte(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  if (byte < 0x20) {
    out += "\\u00";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
    return;
  }
  out += static_cast<char>(byte);
}

}  // namespace

void append_json_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) append_escaped_byte(out, static_cast<unsigned char>(c));
  out += '"';
}

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_quoted(out, text);
  return out;
}

}  // namespace dwg
