#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "export/ordered_writing.h"

namespace cad {
class SceneGraph;
}

namespace dwg {

// Converts the drawing at `input_path` into feature lines at `output_path`.
// The number of features written with the skipped count in `skipped`, or -1
// with the reason in `error`. An output that is the input file itself is
// refused before anything is read or written. Exceptions pass to the caller.
std::int32_t export_drawing(const char* input_path, const char* output_path, std::int32_t& skipped,
                            std::string& error);

// export_drawing on a file image in memory, writing the feature lines to `out`.
std::int32_t export_image(const std::uint8_t* data, std::uint64_t size, std::ostream& out,
                          std::int32_t& skipped, std::string& error);

// Writes the top-level entities of a finished drawing to `out`; an entity with
// a coordinate that is not a finite float32 is skipped and counted. The number
// of features written with the skipped count in `skipped`, or -1 with the
// reason in `error` when the stream fails at the end. Other exceptions pass to
// the caller. The options change how, never what, is written.
std::int32_t write_features(const cad::SceneGraph& graph, std::ostream& out, std::int32_t& skipped,
                            std::string& error, const WriteOptions& options = {});

}  // namespace dwg
