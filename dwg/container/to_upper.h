#pragma once

#include <string>

namespace dwg {

// Every byte through std::toupper; the case-insensitive test of class names.
std::string to_upper(std::string text);

}  // namespace dwg
