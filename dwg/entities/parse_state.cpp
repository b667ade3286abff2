/*
 * Starts each parser state with a locator of unknown version.
 */
#include "dwg/entities/parse_state.h"

namespace dwg {

ParserState::ParserState()
    : locator(std::make_unique<ObjectLocator>(DwgVersion::unknown, nullptr)) {}

ParserState::~ParserState() = default;

}  // namespace dwg
