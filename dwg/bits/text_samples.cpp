/*
 * Shortens and escapes text for messages and debug lines. shortened_sample trims long text to a
 * byte budget without splitting a UTF-8 character, and append_quoted_samples joins such samples in
 * quotes. The two escape functions share escape_bytes and differ only in which bytes they escape.
 */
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

// The text with each byte for which `escaped` holds written as \xNN.
template <typename Escaped>
std::string escape_bytes(std::string_view text, Escaped escaped) {
  const auto needs_escape = [&](char c) { return escaped(static_cast<unsigned char>(c)); };
  // Text with nothing to escape is returned as a plain copy, without building the output byte by
  // byte.
  if (std::none_of(text.begin(), text.end(), needs_escape)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (!needs_escape(c)) {
      out += c;
      continue;
    }
    // Five bytes hold the four characters of \xNN and the terminating NUL; e.g. byte 0x1B is
    // written as \x1b.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

}  // namespace

std::string shortened_sample(std::string_view text, std::size_t max_bytes, std::size_t kept_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // The cut then steps back over continuation bytes so it lands on a character's first byte. E.g.
  // with kept_bytes 3 and text "ab" followed by a two-byte character at bytes 2 and 3, byte 3 is a
  // continuation, so cut becomes 2 and the result is "ab...".
  std::size_t cut = std::min(kept_bytes, text.size());
  while (cut > 0 && cut < text.size() && is_utf8_continuation(text[cut])) --cut;
  std::string out(text.substr(0, cut));
  out += "...";
  return out;
}

void append_quoted_samples(std::string& out, const std::vector<std::string>& items,
                           std::size_t count, std::string_view separator, SampleLimits limits) {
  // A count above the item count shows only the items there are; a count of zero appends nothing,
  // not even quotes.
  const std::size_t shown = std::min(count, items.size());
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) out += separator;
    out += '\'';
    out += shortened_sample(items[i], limits.max_bytes, limits.kept_bytes);
    out += '\'';
  }
}

std::string escape_controls(std::string_view text) {
  return escape_bytes(text, is_control);
}

std::string escape_unprintable(std::string_view bytes) {
  return escape_bytes(bytes, [](unsigned char byte) { return byte < 0x20 || byte > 0x7E; });
}

}  // namespace dwg
