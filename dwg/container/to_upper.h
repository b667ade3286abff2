#pragma once

#include <string>

namespace dwg {

// A copy with every byte passed through std::toupper: the one upper-casing of
// the library, for every case-insensitive test of names and texts.
std::string to_upper(std::string text);

// Whether the upper-cased text contains the upper-cased needle; a null needle
// counts as empty, and an empty needle is always contained.
bool contains_no_case(const std::string& text, const char* needle);

// Whether the text contains the needle, byte for byte.
inline bool contains(const std::string& text, const char* needle) {
  return text.find(needle) != std::string::npos;
}

}  // namespace dwg
