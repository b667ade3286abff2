/*
 * Upper-cases each byte through unsigned char, which keeps bytes above 127 in range for
 * std::toupper, and searches case-insensitively by upper-casing both sides.
 */
#include "dwg/container/to_upper.h"

#include <cctype>

namespace dwg {

std::string to_upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool contains_no_case(const std::string& text, const char* needle) {
  if (needle == nullptr || *needle == '\0') return true;
  return to_upper(text).find(to_upper(needle)) != std::string::npos;
}

}  // namespace dwg
