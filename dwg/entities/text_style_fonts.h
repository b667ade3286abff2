#pragma once

#include <string>

#include "cad/records.h"

namespace dwg {

// Looks up the font files of `style` in `directory` and sets its font
// indices; false when none is found.
bool resolve_text_style_fonts(cad::TextStyle& style, const std::string& directory);

}  // namespace dwg
