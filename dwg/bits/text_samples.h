#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dwg {

// The text when it has at most `max_bytes` bytes; else its first `kept_bytes`
// bytes, cut back to a UTF-8 character boundary, followed by "...".
std::string shortened_sample(std::string_view text, std::size_t max_bytes, std::size_t kept_bytes);

// How the samples of a list are shortened.
struct SampleLimits {
  std::size_t max_bytes;
  std::size_t kept_bytes;
};

// Appends the first `count` items, each shortened and in single quotes,
// joined by `separator`.
void append_quoted_samples(std::string& out, const std::vector<std::string>& items,
                           std::size_t count, std::string_view separator, SampleLimits limits);

// The text with control bytes (below 0x20, and 0x7F) written as \xNN, for
// debug lines that show text from the file.
std::string escape_controls(std::string_view text);

// The bytes with each one outside printable ASCII (0x20 to 0x7E) written as
// \xNN, for messages that show bytes of a file that may be no text at all.
std::string escape_unprintable(std::string_view bytes);

}  // namespace dwg
