#include "dwg/objects/parse_objects.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/bits/object_type_table.h"
#include "dwg/container/object_map.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/block_bookkeeping.h"
#include "dwg/entities/custom_annotation.h"
#include "dwg/entities/decode_context.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/pending_polyline.h"
#include "dwg/entities/table_objects.h"
#include "dwg/entities/table_records.h"
#include "dwg/objects/common_entity_data.h"
#include "dwg/objects/entity_handles.h"
#include "dwg/objects/object_prologue.h"
#include "dwg/objects/object_types.h"
#include "dwg/post/parse_summary.h"

namespace dwg {

namespace {

constexpr std::uint64_t kProgressStep = 10000;
// Every conversion holds at most 10 x its file + 64 MiB at once.
constexpr std::uint64_t kPeakPerFileByte = 10;
constexpr std::uint64_t kPeakSlack = std::uint64_t{64} << 20;
// Of that, what the model's budget leaves to what it does not charge: the
// program itself, the parse's smaller records and post-processing.
constexpr std::uint64_t kUnchargedBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kMaxInvalidOffsetLines = 20;

class ObjectLoop {
 public:
  ObjectLoop(DwgParser& parser, ParseContext& context, cad::PostProcessSink& sink)
      : parser_(parser),
        context_(context),
        counters_(context.counters),
        sink_(sink),
        version_(parser.features),
        data_(parser.sections.object_data.data()),
        size_(parser.sections.object_data.size()),
        prologue_(parser.features, size_),
        decode_{parser.features, sink, context.dispatch, context.polylines},
        tracking_{parser.open_block, context.blocks, context.counters, parser.sections,
                  parser.xref_blocks},
        block_header_maps_{parser.sections.block_header_names, parser.xref_blocks, context.blocks},
        annotation_types_([&parser, &context](std::uint64_t handle) {
          return annotation_object_type(parser, context, handle);
        }) {}

  void run(const MapCensus& census) {
    const HandleOffsets& objects = parser_.sections.handle_offsets;
    reserve_records(census);
    const std::uint64_t budget = model_budget(census);
    sink_.limit_model(budget);
    for (const auto& [handle, offset] : objects) {
      if (++counters_.progress_count % kProgressStep == 0) {
        debug_log("[DWG] parse_objects progress: %zu / %zu\n",
                  static_cast<std::size_t>(counters_.progress_count), objects.size());
      }
      PreparedObject framing;
      if (!frame(handle, offset, framing)) continue;
      ObjectView object(data_, size_, handle, framing, version_.from_r2007);
      read_object(object);
    }
    finish_polylines();
    debug_log("[DWG] model budget: %llu of %llu bytes taken, %llu entities refused\n",
              static_cast<unsigned long long>(sink_.model_bytes()),
              static_cast<unsigned long long>(budget),
              static_cast<unsigned long long>(sink_.entities_refused()));
  }

 private:
  // The bytes the model may take while its objects are read: the peak every
  // conversion keeps, less what the parse holds then (the sections, the file
  // image when it is still held, the records of the objects) and what the
  // budget does not charge. The writer later holds the model alone.
  std::uint64_t model_budget(const MapCensus& census) const {
    const std::uint64_t file = parser_.file_size;
    const std::uint64_t peak = file > (UINT64_MAX - kPeakSlack) / kPeakPerFileByte
                                   ? UINT64_MAX
                                   : file * kPeakPerFileByte + kPeakSlack;
    const std::uint64_t held = parser_.sections.held_bytes() + parser_.image_bytes +
                               census.objects * HandleTypeIndex::kRecordBytes + kUnchargedBytes;
    return peak > held ? peak - held : 0;
  }

  // Sizes the per-object records once, for the objects that frame: most
  // graphic objects make one entity. Reserving once avoids holding two
  // copies of a record while it grows.
  void reserve_records(const MapCensus& census) {
    counters_.object_types_by_handle.reserve(census.objects);
    context_.references.entity_handles.reserve(census.graphic);
    sink_.reserve(census.graphic, 0);
  }

  // The object of `handle` framed at its offset, or found again. An object
  // counts only with `handle` as its own absolute handle, so the handles of
  // the map, each listed once, read each offset at most once: an entry that
  // names an offset read under another handle is lost.
  bool frame(std::uint64_t handle, std::uint64_t offset, PreparedObject& object) {
    const FramingError error =
        parser_.prepare_object(data_, size_, version_.from_r2010, offset, object, kLenientFraming);
    if (error != FramingError::none) {
      if (!parser_.recover_object_offset(handle, offset, data_, size_, version_.from_r2010,
                                         object)) {
        if (counters_.offsets_unrecovered < kMaxInvalidOffsetLines) {
          debug_log("[DWG] object-map invalid: handle=%llu offset=%zu reason=%s\n",
                    static_cast<unsigned long long>(handle), static_cast<std::size_t>(offset),
                    framing_error_name(error));
        }
        ++counters_.error_count;
        ++counters_.offsets_unrecovered;
        return false;
      }
      ++counters_.offsets_recovered;
    }
    if (!object.framing_ok) ++counters_.framing_invalid_count;
    if (object.has_string_stream) ++counters_.string_streams_prepared;
    if (is_own_handle(handle, object.self_handle)) return true;
    if (version_.r2007 && parser_.recover_from_candidates(handle, offset, data_, size_,
                                                          version_.from_r2010, object)) {
      ++counters_.r2007_self_handle_recoveries;
      ++counters_.offsets_recovered;
      return true;
    }
    ++counters_.self_handle_mismatches;
    return false;
  }

  void read_object(ObjectView& object) {
    const std::int32_t type = object.type();
    const bool graphic = is_graphic_object(parser_.sections, type);
    BitReader main = object.main_reader();
    if (!prologue_.read_type_fields(main, graphic, object)) {
      ++counters_.error_count;
      if (graphic) ++counters_.graphic_type_fields_unread;
      return;
    }
    ++counters_.objects_by_type[type];
    counters_.object_types_by_handle.set(object.handle(), type);
    if (track_block_boundary(object, tracking_, sink_)) {
      ++counters_.non_graphic_count;
      return;
    }
    if (!prologue_.read_rest(main, graphic)) {
      count_unreadable(type, graphic);
      return;
    }

    cad::Entity tmpl = entity_template(object.handle(), type);
    EntityHandleLayout layout;
    const BitReader common_data = main;
    if (!read_entity_common(version_, main, graphic, tmpl, layout)) {
      count_unreadable(type, graphic);
      return;
    }
    const std::uint64_t first_of_object = sink_.entities().size();
    decode_custom_annotation({object, graphic, tmpl, main.position()}, version_, parser_.sections,
                             annotation_types_, context_.custom, sink_);
    if (type == kTypeBlockHeader) {
      read_block_header(main, object, version_, block_header_maps_);
      ++counters_.non_graphic_count;
    } else if (graphic && type >= kFirstClassType && owned_by_dictionary(object, layout)) {
      ++counters_.non_graphic_count;
    } else if (is_attribute_template(type, layout)) {
      ++counters_.graphic_count;
    } else if (graphic) {
      decode_graphic(main, object, tmpl, layout, first_of_object);
      ++counters_.graphic_count;
    } else {
      read_non_graphic(main, common_data, object);
      ++counters_.non_graphic_count;
    }
  }

  // A class-based entity that a dictionary owns lies in no space or block, so
  // nothing draws it, though its class is registered as an entity class.
  bool owned_by_dictionary(const ObjectView& object, const EntityHandleLayout& layout) {
    if (layout.entity_mode != 0 || !object.handle_stream_usable()) return false;
    BitReader stream = object.handle_stream();
    const HandleRef owner = stream.read_handle();
    if (stream.has_error() || is_null_ref(owner)) return false;
    const std::int32_t type =
        find_object_type(parser_, context_, resolve_handle_ref(object.handle(), owner),
                         TypeRecovery::candidates_only);
    return type == kTypeDictionary;
  }

  // An ATTDEF that a block owns is the template of its inserts' attributes,
  // never drawn itself: it is neither converted nor skipped.
  static bool is_attribute_template(std::int32_t type, const EntityHandleLayout& layout) {
    return type == kTypeAttdef && layout.entity_mode == 0;
  }

  // Classic polylines still waiting for vertices are added once all objects are read.
  void finish_polylines() {
    const std::uint64_t first = sink_.entities().size();
    dwg::finish_polylines(context_.polylines, sink_, context_.dispatch);
    record_assembled_entities(context_, sink_, first);
  }

  // An entity that cannot be read is a decode failure, and so skipped in the
  // result rather than lost.
  void count_unreadable(std::int32_t type, bool graphic) {
    ++counters_.error_count;
    if (graphic) EntityDecoder::count_unreadable(type, context_.dispatch);
  }

  static cad::Entity entity_template(std::uint64_t handle, std::int32_t type) {
    cad::Entity tmpl;
    tmpl.handle = handle;
    tmpl.type_code = static_cast<std::uint16_t>(type);
    tmpl.layer = -1;
    return tmpl;
  }

  // Decodes a graphic object whose custom annotation made the entities from
  // `first_of_object` on, if any.
  void decode_graphic(const BitReader& main, const ObjectView& object, const cad::Entity& tmpl,
                      const EntityHandleLayout& layout, std::uint64_t first_of_object) {
    const std::uint64_t first_new_entity = sink_.entities().size();
    BitReader reader = object.entity_reader(main.position());
    const DwgClass* found = find_class(parser_.sections, object.type());
    const char* class_name = found != nullptr ? found->dxf_name.c_str() : nullptr;
    if (EntityDecoder::decode_entity(reader, object.type(), tmpl, class_name, decode_)) {
      // An object of no entity stays as a placeholder, unless the proxies
      // of its annotation stand for it.
      if (first_new_entity == first_of_object) {
        EntityDecoder::add_placeholder(tmpl, sink_, context_.dispatch);
      } else {
        ++context_.dispatch.placeholders;
      }
    }
    read_entity_handles(parser_, context_, object, sink_, first_new_entity, reader.position(),
                        layout);
  }

  void read_non_graphic(BitReader& main, const BitReader& common_data, const ObjectView& object) {
    const std::int32_t type = object.type();
    const DwgClass* found = find_class(parser_.sections, type);
    const std::string_view class_name = found != nullptr ? found->dxf_name : std::string_view();
    // The drawings store their layouts as objects of the class LAYOUT.
    if (type == kTypeLayout || class_name == "LAYOUT") {
      read_layout(main, common_data, object, version_, sink_, context_.references);
    }
    // The pre-scan has read every LTYPE it could frame; reading one again
    // would add its linetype twice.
    if (is_table_record_type(type) &&
        !(type == kTypeLinetype && parser_.tables.linetype_handles.count(object.handle()) != 0)) {
      parse_table_object(main, object, sink_, version_, parser_.tables);
    }
    if (class_name == "SORTENTSTABLE") {
      read_sort_table(main, common_data, object, version_, parser_.sort_keys);
    }
  }

  DwgParser& parser_;
  ParseContext& context_;
  LoopCounters& counters_;
  cad::PostProcessSink& sink_;
  const VersionFeatures& version_;
  const std::uint8_t* data_;
  std::uint64_t size_;
  ObjectPrologue prologue_;
  DecodeContext decode_;
  BlockTracking tracking_;
  BlockHeaderMaps block_header_maps_;
  ObjectTypeLookup annotation_types_;
};

std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Graphic objects dispatched but not decoded, less those that no decoder
// converts, summed over all types.
std::uint64_t decode_failures(const DispatchStats& stats) {
  std::uint64_t sum = 0;
  for (const auto& [type, dispatched] : stats.entities_dispatched_by_type) {
    const auto found = stats.entities_decoded_by_type.find(type);
    const std::uint64_t decoded = found == stats.entities_decoded_by_type.end() ? 0 : found->second;
    if (dispatched > decoded) sum += dispatched - decoded;
  }
  return sum - std::min(sum, stats.entities_without_decoder);
}

// Objects of the map that were neither framed nor found again, framed with
// another handle, or graphic objects whose type fields could not be read.
std::uint64_t lost_objects(const LoopCounters& counters) {
  return counters.offsets_unrecovered + counters.self_handle_mismatches +
         counters.graphic_type_fields_unread;
}

// A damaged object map: one that ends early, or lists more entries than the
// object data can hold.
void report_object_map_damage(const ObjectMapReading& reading, DwgVersion version,
                              cad::EntitySink& sink) {
  const struct {
    std::uint64_t count;
    const char* code;
    const char* message;
  } kinds[] = {
      {reading.ended_early ? 1u : 0u, "dwg_object_map_truncated",
       "The DWG object map ends before its terminating empty section; the objects it lists after "
       "that point are lost, but for those found again in the object data."},
      {reading.objects_found, "dwg_object_map_objects_found",
       "Objects that the DWG object map no longer lists after it ended early were found in the "
       "object data, each right after the one before, and read."},
      {reading.objects_ambiguous, "dwg_object_map_objects_ambiguous",
       "Objects that the DWG object map no longer lists after it ended early were found at more "
       "than one place in the object data; they were not read, and are counted as lost."},
      {reading.bytes_cut, "dwg_object_map_bounded",
       "The DWG object map lists more entries than its object data can hold objects; it was "
       "read no further, and the bytes of the map left unread are counted."},
  };
  for (const auto& kind : kinds) {
    if (kind.count == 0) continue;
    sink.add_diagnostic(cad::make_diagnostic(kind.code, "Object framing gap", kind.message,
                                             kind.count, version_display_name(version),
                                             "Object map"));
  }
}

}  // namespace

DwgStatus DwgParser::parse_objects(cad::PostProcessSink& sink) {
  if (sections.object_data.empty()) return make_status(kStatusMissingData, "No object data");

  ParseContext context;
  context.counters.start_time_ns = monotonic_ns();
  locator->reset_counters();
  const MapCensus census = prescan_tables(*this, sink, context.blocks);
  ObjectLoop(*this, context, sink).run(census);
  // A map with no entry, or none that could be read, leaves nothing to convert.
  const std::uint64_t lost = lost_objects(context.counters);
  if (lost == sections.handle_offsets.size()) {
    return make_status(kStatusMissingData, "No object of the drawing could be read");
  }
  assign_block_members(context.blocks, sink);

  if (is_debug_enabled()) EntityDecoder::print_parse_stats(context.dispatch);
  dispatch = context.dispatch;
  const std::uint64_t failures = decode_failures(context.dispatch);
  if (failures != 0) {
    sink.add_diagnostic(cad::make_diagnostic("dwg_entity_decode_failed", "Parse gap",
                                             "Some graphic DWG entities could not be decoded.",
                                             failures, version_display_name(version), "Entity"));
  }
  const std::uint64_t without_decoder = context.dispatch.entities_without_decoder;
  if (without_decoder != 0) {
    sink.add_diagnostic(cad::make_diagnostic(
        "dwg_entity_class_not_converted", "Render gap",
        "Some graphic DWG entities are of types or classes that are not converted.",
        without_decoder, version_display_name(version), "Entity"));
  }
  if (lost != 0) {
    sink.add_diagnostic(cad::make_diagnostic(
        "dwg_object_lost", "Parse gap",
        "Some DWG objects of the object map could be neither framed nor found again.", lost,
        version_display_name(version), "Object"));
  }
  const std::uint64_t refused = sink.entities_refused();
  if (refused != 0) {
    sink.add_diagnostic(cad::make_diagnostic(
        "dwg_model_budget_exceeded", "Parse gap",
        "Some DWG entities were not kept: the drawing would have held more memory than its file "
        "size allows.",
        refused, version_display_name(version), "Entity"));
  }
  report_object_map_damage(sections.object_map_reading, version, sink);
  cad::DrawingInfo& info = sink.drawing_info();
  // Placeholders are counted where they are drawn, refused ones with the refused.
  info.unread_objects = failures + without_decoder - context.dispatch.placeholders + lost +
                        refused + sections.object_map_reading.objects_ambiguous;
  info.object_map_damaged =
      sections.object_map_reading.ended_early || sections.object_map_reading.bytes_cut != 0;
  report_parse_summary(*this, context, sink);
  post_process(context, sink);
  return {};
}

}  // namespace dwg
