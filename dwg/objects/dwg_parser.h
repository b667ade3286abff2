#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/entity_sink.h"
#include "cad/point3f.h"
#include "cad/post_process_sink.h"
#include "dwg/bits/dwg_status.h"
#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"
#include "dwg/entities/pending_polyline.h"

namespace dwg {

enum class FramingError : std::uint8_t;
class ObjectLocator;
struct ParseContext;
struct PreparedObject;

using HandleIndexMap = std::unordered_map<std::uint64_t, std::int32_t>;
using HandleListMap = std::unordered_map<std::uint64_t, std::vector<std::uint64_t>>;
using HandleStringsMap = std::unordered_map<std::uint64_t, std::vector<std::string>>;
using HandleSet = std::unordered_set<std::uint64_t>;
using TypeCountMap = std::unordered_map<std::int32_t, std::uint64_t>;

// The parser context of one conversion: version, sections, block state,
// handle maps, sort keys and the object locator. Neither copied nor moved.
class DwgParser {
 public:
  DwgParser();
  ~DwgParser();
  DwgParser(const DwgParser&) = delete;
  DwgParser& operator=(const DwgParser&) = delete;

  // Reads the whole file and parses it into the sink.
  DwgStatus load_file(const std::string& path, cad::PostProcessSink& sink);
  // Parses a file image that stays valid until the call returns.
  DwgStatus parse(const std::uint8_t* data, std::uint64_t size, cad::PostProcessSink& sink);

  // Section readers, in the order parse runs them.
  DwgStatus probe_header_variables(cad::EntitySink& sink);
  DwgStatus parse_classes(cad::EntitySink& sink);
  void report_auxiliary_sections(cad::EntitySink& sink);
  DwgStatus parse_object_map();
  // The object loop; runs the summary and post-processing itself.
  DwgStatus parse_objects(cad::PostProcessSink& sink);
  void post_process(ParseContext& context, cad::PostProcessSink& sink,
                    const std::uint8_t* object_data, std::uint64_t data_size, bool r2010);

  // Forwarders to the locator; without one, prepare_object fails with
  // offset_out_of_range and the recoveries return false.
  FramingError prepare_object(const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                              std::uint64_t offset, PreparedObject& out, bool strict_handle_stream,
                              bool strict_type) const;
  bool recover_from_candidates(std::uint64_t handle, std::uint64_t failed_offset,
                               const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                               PreparedObject& out) const;
  bool recover_object_offset(std::uint64_t handle, std::uint64_t failed_offset,
                             const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                             PreparedObject& out);

  std::unordered_map<std::uint64_t, std::int32_t> sort_keys;  // entity handle -> draw order
  DwgVersion version = DwgVersion::unknown;
  DwgSections sections;
  // Open-block state of the block bookkeeping.
  std::string current_block_name;
  cad::Point3f current_block_base_point;
  std::uint64_t current_block_first_entity = 0;
  std::uint64_t current_block_handle = 0;
  std::uint64_t current_block_header_handle = 0;
  std::unordered_map<std::uint64_t, bool> xref_blocks;  // BLOCK_HEADER handle -> is xref
  HandleIndexMap layer_handles;
  HandleIndexMap linetype_handles;
  HandleIndexMap text_style_handles;
  HandleIndexMap dim_style_handles;  // STYLE and DIMSTYLE records
  std::unique_ptr<ObjectLocator> locator;

 private:
  // parse; an image in `owned` is released once the container has been read.
  DwgStatus parse_image(const std::uint8_t* data, std::uint64_t size, cad::PostProcessSink& sink,
                        std::vector<std::uint8_t>* owned);
};

// Working state of one run of the object loop; lives through the summary and
// post-processing.
struct ParseContext {
  std::uint64_t graphic_count = 0;
  std::uint64_t non_graphic_count = 0;
  std::uint64_t error_count = 0;
  std::uint64_t layers_resolved = 0;
  std::uint64_t linetypes_resolved = 0;
  TypeCountMap objects_by_type;
  std::uint64_t progress_count = 0;
  std::int64_t start_time_ns = 0;
  std::unordered_map<std::uint64_t, std::string> block_names_by_handle;
  HandleIndexMap block_index_by_handle;  // BLOCK or BLOCK_HEADER handle -> block index
  // Keyed by entity index.
  HandleListMap insert_handles;
  HandleListMap fallback_candidates;
  HandleListMap owner_candidates;
  std::unordered_map<std::uint64_t, std::uint64_t> entity_owners;
  std::unordered_map<std::uint64_t, std::uint64_t> entity_handles;
  std::unordered_map<std::uint64_t, std::uint64_t> block_header_by_owned_handle;
  std::unordered_map<std::uint64_t, std::int32_t> object_types_by_handle;
  std::unordered_map<std::int32_t, std::vector<std::uint64_t>> layout_handles;
  // Custom annotation bookkeeping.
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
  // Framing.
  std::uint64_t offsets_recovered = 0;
  std::uint64_t offsets_unrecovered = 0;
  std::uint64_t self_handle_mismatches = 0;
  std::uint64_t insert_fallback_count = 0;
  std::uint64_t framing_invalid_count = 0;
  std::uint64_t string_streams_prepared = 0;
  std::uint64_t r2007_self_handle_recoveries = 0;
  std::uint64_t viewport_frozen_layer_refs = 0;
  std::uint64_t viewports_with_frozen_layers = 0;
  std::vector<std::string> custom_field_samples;
  // Entity dispatch counts; failures are keyed type + 10000.
  TypeCountMap entities_decoded_by_type;
  TypeCountMap entities_dispatched_by_type;
  PendingPolyline2D pending_polyline;
};

}  // namespace dwg
