#include "dwg/entities/text_style_fonts.h"

namespace dwg {

// Fonts are not looked up yet: the indices stay -1.
bool resolve_text_style_fonts(cad::TextStyle&, const std::string&) {
  return false;
}

}  // namespace dwg
