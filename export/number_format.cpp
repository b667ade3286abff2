#include "export/number_format.h"

#include <cmath>

namespace dwg {

namespace {

// Locale-independent %.*g.
void append_general(std::string& out, double value, int precision) {
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  out.append(buffer, result.ptr);
}

}  // namespace

void append_coordinate_number(std::string& out, float value) {
  append_general(out, static_cast<double>(value), 10);
}

void append_plain_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  append_general(out, value, 6);
}

}  // namespace dwg
