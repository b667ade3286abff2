#include "dwg/bits/text_samples.h"

#include <algorithm>
#include <cstdio>

namespace dwg {

namespace {

bool is_utf8_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool is_control(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string shortened_sample(std::string_view text, std::size_t max_bytes, std::size_t kept_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t cut = std::min(kept_bytes, text.size());
  while (cut > 0 && cut < text.size() && is_utf8_continuation(text[cut])) --cut;
  std::string out(text.substr(0, cut));
  out += "...";
  return out;
}

void append_quoted_samples(std::string& out, const std::vector<std::string>& items,
                           std::size_t count, std::string_view separator, SampleLimits limits) {
  const std::size_t shown = std::min(count, items.size());
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) out += separator;
    out += '\'';
    out += shortened_sample(items[i], limits.max_bytes, limits.kept_bytes);
    out += '\'';
  }
}

std::string escape_controls(std::string_view text) {
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return is_control(static_cast<unsigned char>(c)); })) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_control(byte)) {
      out += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    out += escaped;
  }
  return out;
}

}  // namespace dwg
