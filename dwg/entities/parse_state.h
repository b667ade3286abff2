#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/point3f.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/dwg_sections.h"
#include "dwg/container/object_locator.h"
#include "dwg/entities/pending_polyline.h"
#include "dwg/entities/record_indexes.h"

namespace dwg {

using HandleIndexMap = std::unordered_map<std::uint64_t, std::int32_t>;
using HandleListMap = std::unordered_map<std::uint64_t, std::vector<std::uint64_t>>;
using HandleStringsMap = std::unordered_map<std::uint64_t, std::vector<std::string>>;
using HandleNameMap = std::unordered_map<std::uint64_t, std::string>;
using HandleSet = std::unordered_set<std::uint64_t>;
using TypeCountMap = std::unordered_map<std::int32_t, std::uint64_t>;

// Handle -> record index of the table records; `dim_style_handles` holds
// STYLE and DIMSTYLE records.
struct TableHandles {
  HandleIndexMap layer_handles;
  HandleIndexMap linetype_handles;
  HandleIndexMap text_style_handles;
  HandleIndexMap dim_style_handles;
};

// The block definition between its BLOCK and ENDBLK; its base point is its
// BLOCK_HEADER's.
struct OpenBlock {
  std::string current_block_name;
  std::uint64_t current_block_first_entity = 0;
  std::uint64_t current_block_handle = 0;
  std::uint64_t current_block_header_handle = 0;
};

// The key under which the dispatch counts a failed decode of a type.
constexpr std::int32_t failure_key(std::int32_t type) {
  constexpr std::int32_t kFailureKeyOffset = 10000;
  return type + kFailureKeyOffset;
}

// Entity dispatch counts per type: decoded under the type, failed under its
// failure key.
struct DispatchStats {
  TypeCountMap entities_decoded_by_type;
  TypeCountMap entities_dispatched_by_type;
  // Dispatched entities that no decoder converts: of a fixed type without
  // one, or of a class no decoder reads.
  std::uint64_t entities_without_decoder = 0;
  // Entities without a decoder, rejected by theirs or whose polyline made
  // nothing, that stay in the model: as placeholders (or refused by the
  // model's budget, which counts those) or as the proxies of their
  // annotation. Each is counted where it is drawn.
  std::uint64_t placeholders = 0;
};

// What one parse knows beyond the drawing: version, sections, block state,
// handle maps, sort keys and the object locator.
struct ParserState {
  ParserState();
  ~ParserState();
  ParserState(const ParserState&) = delete;
  ParserState& operator=(const ParserState&) = delete;

  // Sets the version and its features.
  void set_version(DwgVersion v) {
    version = v;
    features = VersionFeatures(v);
  }

  std::unordered_map<std::uint64_t, std::int32_t> sort_keys;  // entity handle -> draw order
  DwgVersion version = DwgVersion::unknown;
  VersionFeatures features;
  DwgSections sections;
  OpenBlock open_block;
  std::unordered_map<std::uint64_t, bool> xref_blocks;  // BLOCK_HEADER handle -> is xref
  TableHandles tables;
  std::unique_ptr<ObjectLocator> locator;
  DispatchStats dispatch;         // of the last object loop
  std::uint64_t file_size = 0;    // bytes of the file parsed
  std::uint64_t image_bytes = 0;  // of its image, those still held while its objects are read
};

// Counters and per-type statistics of the object loop.
struct LoopCounters {
  std::uint64_t graphic_count = 0;
  std::uint64_t non_graphic_count = 0;
  std::uint64_t error_count = 0;
  std::uint64_t layers_resolved = 0;
  std::uint64_t linetypes_resolved = 0;
  TypeCountMap objects_by_type;
  HandleTypeIndex object_types_by_handle;
  std::uint64_t progress_count = 0;
  std::int64_t start_time_ns = 0;
  // Framing.
  std::uint64_t offsets_recovered = 0;
  std::uint64_t offsets_unrecovered = 0;
  std::uint64_t self_handle_mismatches = 0;
  std::uint64_t graphic_type_fields_unread = 0;  // graphic objects whose type fields did not read
  std::uint64_t framing_invalid_count = 0;
  std::uint64_t string_streams_prepared = 0;
  std::uint64_t r2007_self_handle_recoveries = 0;
  // Viewport frozen layers.
  std::uint64_t viewport_frozen_layer_refs = 0;
  std::uint64_t viewports_with_frozen_layers = 0;
};

// Handles read during the loop that post-processing resolves; the first
// four are keyed by entity index.
struct PendingReferences {
  HandleListMap insert_handles;
  HandleListMap fallback_candidates;
  EntityHandleIndex entity_owners;  // the owner the entity's handle stream names
  EntityHandleIndex entity_handles;
  std::unordered_map<std::int32_t, std::vector<std::uint64_t>> layout_handles;
  std::uint64_t insert_fallback_count = 0;
};

// Block names, base points and indices by the handles that refer to a block.
struct BlockMaps {
  HandleNameMap block_names_by_handle;
  HandleIndexMap block_index_by_handle;  // BLOCK or BLOCK_HEADER handle -> block index
  FlatHandleMap<std::uint64_t> block_header_by_owned_handle;
  std::unordered_map<std::uint64_t, cad::Point3f> block_base_points;  // by BLOCK_HEADER
};

// Classification and handle graph of the custom annotation objects.
struct CustomAnnotationState {
  TypeCountMap custom_sample_counts;
  HandleStringsMap custom_dictionary_strings;
  HandleListMap custom_dictionary_refs;
  HandleStringsMap custom_xrecord_strings;
  HandleListMap custom_xrecord_refs;
  HandleSet custom_line_targets;
  HandleSet custom_dictionary_nodes;
  HandleSet custom_xrecord_nodes;
  HandleSet custom_unresolved_refs;
  std::uint64_t custom_text_fallbacks = 0;
  std::uint64_t custom_note_leader_proxies = 0;
  std::uint64_t custom_datum_target_proxies = 0;
  std::uint64_t custom_datum_target_labels = 0;
  std::uint64_t custom_line_resource_refs = 0;
  std::uint64_t custom_line_resource_unresolved_refs = 0;
  std::uint64_t custom_field_objects = 0;
  std::uint64_t custom_field_lists = 0;
  std::uint64_t custom_context_data_objects = 0;
  std::uint64_t custom_detail_view_styles = 0;
  std::uint64_t custom_detail_views = 0;
  std::vector<std::string> custom_field_samples;
};

// Working state of one run of the object loop; lives through the summary and
// post-processing.
struct ParseContext {
  LoopCounters counters;
  DispatchStats dispatch;
  PendingReferences references;
  BlockMaps blocks;
  CustomAnnotationState custom;
  HandleIndexMap annotation_types;  // types found by annotation lookups, 0 when none
  PolylineAssembly polylines;
};

}  // namespace dwg
