#pragma once

#include <string>

namespace stand_in {

// Appends one line to the log named by FLUTTER_STAND_IN_LOG (nothing when unset).
void Record(const std::string& line);

// True when FLUTTER_STAND_IN_FAIL names this step ("engine" or "view").
bool FailureRequested(const wchar_t* step);

}  // namespace stand_in
