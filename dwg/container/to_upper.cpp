#include "dwg/container/to_upper.h"

#include <cctype>

namespace dwg {

std::string to_upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace dwg
