#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>

namespace dwg {

// Room for the text of any of the writers below.
inline constexpr std::size_t kMaxNumberChars = 32;

// Writes a float32 coordinate with 10 significant digits, general notation,
// exactly as printf("%.10g") of the value widened to double; returns the end.
// Bytes past the end may be overwritten, up to kMaxNumberChars from `out`.
char* write_coordinate_number(char* out, float value);

// Any other number: 6 significant digits, general notation, like a default
// output stream; a non-finite value is written as null to keep the JSON valid.
char* write_plain_number(char* out, double value);
void append_plain_number(std::string& out, double value);

// An integer in decimal.
template <std::integral T>
char* write_integer(char* out, T value) {
  return std::to_chars(out, out + kMaxNumberChars, value).ptr;
}

template <std::integral T>
void append_integer(std::string& out, T value) {
  char buffer[kMaxNumberChars];
  out.append(buffer, write_integer(buffer, value));
}

}  // namespace dwg
