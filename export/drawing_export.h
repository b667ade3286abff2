#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "export/ordered_writing.h"
#include "export/write_counts.h"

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

// The entities written at the top level, in entity order.
std::vector<std::int32_t> top_level_entities(const cad::SceneGraph& graph,
                                             const BlockMembers& block_members);

// Writes the top-level entities of a finished drawing to `out` as
// write_top_level does; an entity with a coordinate that is not a finite
// float32 is skipped and counted. The number of features written with the
// skipped count in `skipped`, or -1 with the reason in `error` when the
// stream fails at the end. Other exceptions pass to the caller. Of the
// options only the output bytes change what is written. export_drawing and
// export_image allow output_budget of the file's size.
std::int32_t write_features(const cad::SceneGraph& graph, std::ostream& out, std::int32_t& skipped,
                            std::string& error, const WriteOptions& options = {});

}  // namespace dwg
