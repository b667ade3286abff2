#include "export/json_quote.h"

namespace dwg {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// Texts up to this size are quoted on the stack.
constexpr std::size_t kShortText = 64;

// The escape of a byte below 0x20, a double quote or a backslash; returns the end.
char* write_escaped_byte(char* out, unsigned char byte) {
  *out++ = '\\';
  switch (byte) {
    case '\t':
      *out++ = 't';
      return out;
    case '\n':
      *out++ = 'n';
      return out;
    case '\r':
      *out++ = 'r';
      return out;
    case '"':
    case '\\':
      *out++ = static_cast<char>(byte);
      return out;
    default:
      break;
  }
  *out++ = 'u';
  *out++ = '0';
  *out++ = '0';
  *out++ = kHexDigits[byte >> 4];
  *out++ = kHexDigits[byte & 0x0F];
  return out;
}

}  // namespace

char* write_json_quoted(char* out, std::string_view text) {
  *out++ = '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_json_escape(byte)) {
      out = write_escaped_byte(out, byte);
    } else {
      *out++ = c;
    }
  }
  *out++ = '"';
  return out;
}

void append_json_quoted(std::string& out, std::string_view text) {
  if (text.size() <= kShortText) {
    char quoted[quoted_room(kShortText)];
    out.append(quoted, write_json_quoted(quoted, text));
    return;
  }
  // Plain runs copied as they are, escapes through a small buffer.
  out += '"';
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!needs_json_escape(byte)) continue;
    out.append(text, plain_from, i - plain_from);
    char escape[quoted_room(1)];
    out.append(escape, write_escaped_byte(escape, byte));
    plain_from = i + 1;
  }
  out.append(text, plain_from);
  out += '"';
}

std::string json_quote(std::string_view text) {
  std::string out;
  append_json_quoted(out, text);
  return out;
}

}  // namespace dwg
