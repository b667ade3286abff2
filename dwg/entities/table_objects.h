#pragma once

#include <cstdint>
#include <unordered_map>

#include "cad/post_process_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// Where a BLOCK_HEADER's name, external-reference flag and owned handles go.
struct BlockHeaderMaps {
  HandleNameMap& block_header_names;
  std::unordered_map<std::uint64_t, bool>& xref_blocks;
  BlockMaps& blocks;
};

// BLOCK_HEADER: the block's name and external-reference flags from the main
// data, its owner and owned handles from the handle stream.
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
