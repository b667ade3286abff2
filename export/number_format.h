#pragma once

#include <charconv>
#include <concepts>
#include <string>

namespace dwg {

// A float32 coordinate with 10 significant digits, general notation.
void append_coordinate_number(std::string& out, float value);

// Any other number: 6 significant digits, general notation, like a default
// output stream; a non-finite value is written as null to keep the JSON valid.
void append_plain_number(std::string& out, double value);

// An integer in decimal.
template <std::integral T>
void append_integer(std::string& out, T value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace dwg
