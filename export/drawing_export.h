#pragma once

#include <cstdint>
#include <string>

namespace dwg {

// Converts the drawing at `input_path` into feature lines at `output_path`.
// The number of features written with the skipped count in `skipped`, or -1
// with the reason in `error`. Exceptions pass to the caller.
std::int32_t export_drawing(const char* input_path, const char* output_path, std::int32_t& skipped,
                            std::string& error);

}  // namespace dwg
