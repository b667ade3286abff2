/*
 * Tests block names for model and paper space without regard to ASCII case, independent of the
 * locale: the lengths must match, then each byte of the name, upper-cased, must equal the
 * upper-case reference.
 */
#include "cad/records.h"

namespace cad {

namespace {

// ASCII upper-casing, independent of the locale.
char upper_byte(char c) {
  // Bytes outside 'a'–'z', including non-ASCII ones, are compared unchanged.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_upper(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upper_byte(name[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool is_model_space_name(std::string_view name) {
  return equals_upper(name, "*MODEL_SPACE");
}

bool is_paper_space_name(std::string_view name) {
  return equals_upper(name, "*PAPER_SPACE");
}

}  // namespace cad
