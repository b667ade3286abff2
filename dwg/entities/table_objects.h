#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "cad/point3f.h"
#include "cad/post_process_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// What the parse keeps of a BLOCK_HEADER's main data.
struct BlockHeaderFields {
  std::string name;
  bool is_xref = false;  // an external reference, attached or overlaid
  cad::Point3f base_point;
  bool complete = false;  // everything up to the base point was read
};

// Reads the fields from the main reader after the common data: the table
// entry's name and flags, the block's flags, R2004's owned-object count and
// the base point.
BlockHeaderFields read_block_header_fields(BitReader& main, const VersionFeatures& version);

// Where a BLOCK_HEADER's name, base point, external-reference flag and owned
// handles go.
struct BlockHeaderMaps {
  HandleNameMap& block_header_names;
  std::unordered_map<std::uint64_t, bool>& xref_blocks;
  BlockMaps& blocks;
};

// BLOCK_HEADER: the block's name, flags and base point from the main data,
// its owned handles from the handle stream.
void read_block_header(BitReader& main, const ObjectView& object, const VersionFeatures& version,
                       BlockHeaderMaps& maps);

// LAYOUT: decodes the layout (a diagnostic when it cannot be decoded), takes
// its block record from its handle stream and keeps the stream's handles for
// post-processing. `common_data` is a reader at the object's common data.
void read_layout(const BitReader& main, BitReader common_data, const ObjectView& object,
                 const VersionFeatures& version, cad::PostProcessSink& sink,
                 PendingReferences& references);

// SORTENTSTABLE: the draw-order key of each listed entity. `common_data` is
// a reader at the object's common data.
void read_sort_table(BitReader& main, BitReader common_data, const ObjectView& object,
                     const VersionFeatures& version,
                     std::unordered_map<std::uint64_t, std::int32_t>& sort_keys);

}  // namespace dwg
