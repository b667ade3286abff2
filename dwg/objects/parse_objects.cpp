#include "dwg/objects/parse_objects.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/bits/object_type_table.h"
#include "dwg/container/object_locator.h"
#include "dwg/entities/block_bookkeeping.h"
#include "dwg/entities/custom_annotation.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/table_records.h"
#include "dwg/objects/common_entity_data.h"
#include "dwg/objects/entity_handles.h"
#include "dwg/objects/handle_stream.h"
#include "dwg/post/parse_summary.h"

namespace dwg {

namespace {

constexpr std::uint64_t kProgressStep = 10000;
constexpr std::uint64_t kMaxInvalidOffsetLines = 20;
constexpr std::uint32_t kMaxBlockHeaderHandles = 4096;
constexpr std::uint32_t kMaxLayoutHandles = 32;
constexpr std::uint32_t kMaxSortEntries = 65536;
constexpr unsigned kMaxUmcBytes = 4;
// Object-data bytes of a typical small entity: caps the entity reservation
// so that an object map full of entries cannot reserve beyond the data.
constexpr std::uint64_t kMinEntityBytes = 32;

// Table records handed to the table decoders: LAYER, STYLE, LTYPE and the
// other set bits of this mask over type - 51.
constexpr std::uint32_t kTableTypeMask = 0x7E845;
constexpr std::int32_t kFirstTableType = kTypeLayer;
constexpr std::int32_t kLastTableType = kFirstTableType + 18;

bool is_table_type(std::int32_t type) {
  return type >= kFirstTableType && type <= kLastTableType &&
         ((kTableTypeMask >> (type - kFirstTableType)) & 1u) != 0;
}

struct VersionFlags {
  explicit VersionFlags(DwgVersion version)
      : r14(version == DwgVersion::r14),
        r2007(version >= DwgVersion::r2007),
        r2010(version >= DwgVersion::r2010) {}

  bool r14;
  bool r2007;
  bool r2010;
};

// Skips the extended data at the reader's position; an entry longer than the
// rest of the data ends the list without an error.
void skip_extended_data(BitReader& reader) {
  while (!reader.has_error()) {
    const std::uint64_t size = reader.read_bs();
    if (size == 0) return;
    reader.read_handle();
    if (size * 8 > reader.remaining_bits()) return;
    reader.seek(reader.position() + size * 8);
  }
}

// R14 stores the size of an object's main data in bits after its extended
// data; a plausible value becomes the object's handle-stream start.
std::optional<std::uint64_t> read_r14_stream_start(BitReader& reader, std::uint64_t size_bits) {
  const std::uint64_t stored = reader.read_rl();
  if (reader.has_error() || stored == 0 || stored > size_bits || stored < reader.position()) {
    return std::nullopt;
  }
  return stored;
}

// Locates the R2007+ string stream of main data that ends at `end_bit`.
void locate_strings(BitReader& reader, std::uint64_t end_bit) {
  if (end_bit != 0 && end_bit <= std::numeric_limits<std::uint32_t>::max()) {
    reader.locate_string_stream(static_cast<std::uint32_t>(end_bit));
  }
}

// ---------------------------------------------------------------------------
// Pre-scan

// One object framed by the pre-scan itself, its reader after the common data.
struct ScannedObject {
  BitReader reader;
  const std::uint8_t* body;
  std::uint64_t size_bytes;
  std::uint64_t stream_start;
};

class TablePrescan {
 public:
  TablePrescan(DwgParser& parser, const std::uint8_t* data, std::uint64_t size, bool r2007,
               bool r2010, cad::EntitySink& sink,
               std::unordered_map<std::uint64_t, std::string>& names)
      : parser_(parser),
        data_(data),
        size_(size),
        r14_(parser.version == DwgVersion::r14),
        r2007_(r2007),
        r2010_(r2010),
        sink_(sink),
        names_(names) {}

  void run() {
    prescan_table_type(kTypeLinetype);
    prescan_table_type(kTypeLayer);
    prescan_block_headers();
    debug_log("[DWG] BLOCK_HEADER pre-scan: %zu names loaded, %zu reverse maps, map=%p size=%zu\n",
              names_loaded_, reverse_maps_, static_cast<const void*>(&names_), names_.size());
    debug_log("[DWG] Pre-scan: %zu layer handles, %zu linetype handles, %zu block names loaded\n",
              parser_.layer_handles.size(), parser_.linetype_handles.size(),
              parser_.sections.block_header_names.size());
  }

 private:
  void prescan_table_type(std::int32_t wanted) {
    for (const auto& [handle, offset] : parser_.sections.handle_offsets) {
      std::optional<ScannedObject> object = scan(offset, wanted);
      if (!object) continue;
      parse_table_object(object->reader, wanted, sink_, parser_.version, object->size_bytes * 8,
                         object->stream_start, handle, parser_.layer_handles,
                         parser_.linetype_handles, parser_.text_style_handles,
                         parser_.dim_style_handles);
    }
  }

  void prescan_block_headers() {
    for (const auto& [handle, offset] : parser_.sections.handle_offsets) {
      std::optional<ScannedObject> object = scan(offset, kTypeBlockHeader);
      if (!object) continue;
      std::string name = object->reader.read_text();
      if (name.empty() || object->reader.has_error()) continue;
      parser_.sections.block_header_names[handle] = name;
      ++names_loaded_;
      const std::uint64_t size_bits = object->size_bytes * 8;
      if (object->stream_start == 0 || object->stream_start >= size_bits) continue;
      BitReader stream =
          body_reader(object->body, object->size_bytes, object->stream_start, size_bits);
      const std::uint64_t owner = resolve_handle_ref(handle, stream.read_handle());
      if (stream.has_error() || owner == 0 || owner == handle) continue;
      names_[owner] = std::move(name);
      ++reverse_maps_;
    }
  }

  // Frames the object at `offset` without the locator; nothing when it is
  // not of the wanted type or does not frame.
  std::optional<ScannedObject> scan(std::uint64_t offset, std::int32_t wanted) const {
    if (offset >= size_) return std::nullopt;
    BitReader size_reader(data_ + offset, size_ - offset);
    const std::uint64_t size_bytes = size_reader.read_ms();
    if (size_reader.has_error() || size_bytes == 0 || size_bytes > size_ - offset) {
      return std::nullopt;
    }
    size_reader.align_to_byte();
    const std::uint64_t ms_bytes = size_reader.position() / 8;
    std::uint64_t umc = 0;
    std::uint64_t umc_bytes = 0;
    if (r2010_) read_umc(offset + ms_bytes, umc, umc_bytes);
    const std::uint64_t left = size_ - offset;
    if (ms_bytes + umc_bytes > left || size_bytes > left - ms_bytes - umc_bytes) {
      return std::nullopt;
    }
    const std::uint8_t* body = data_ + offset + ms_bytes + umc_bytes;
    const std::uint64_t size_bits = size_bytes * 8;
    std::uint64_t stream_start = (r2010_ && umc <= size_bits) ? size_bits - umc : size_bits;

    ScannedObject object{BitReader(body, size_bytes), body, size_bytes, stream_start};
    BitReader& reader = object.reader;
    reader.set_limit(stream_start);
    if (r2007_) locate_strings(reader, stream_start);
    const std::int32_t type = r2010_ ? reader.read_ot() : reader.read_bs();
    if (reader.has_error() || type != wanted) return std::nullopt;
    if (!r2010_ && !r14_) {
      const std::uint64_t stored = reader.read_rl();
      if (reader.has_error() || stored == 0 || stored > size_bits) return std::nullopt;
      set_stream_start(object, stored);
    }
    reader.read_handle();
    skip_extended_data(reader);
    if (r14_) {
      const std::optional<std::uint64_t> stored = read_r14_stream_start(reader, size_bits);
      if (!stored) return std::nullopt;
      set_stream_start(object, *stored);
    }
    reader.read_bl();
    if (parser_.version >= DwgVersion::r2004) reader.read_b();
    if (parser_.version >= DwgVersion::r2013) reader.read_b();
    if (reader.has_error()) return std::nullopt;
    return object;
  }

  void set_stream_start(ScannedObject& object, std::uint64_t stream_start) const {
    object.stream_start = stream_start;
    object.reader.set_limit(stream_start);
    if (r2007_) locate_strings(object.reader, stream_start);
  }

  // The handle-stream size after the MS field: up to four bytes of seven
  // bits, low group first; it also ends at the end of the data.
  void read_umc(std::uint64_t pos, std::uint64_t& value, std::uint64_t& length) const {
    value = 0;
    length = 0;
    while (pos < size_ && length < kMaxUmcBytes) {
      const std::uint8_t byte = data_[pos++];
      value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * length);
      ++length;
      if ((byte & 0x80) == 0) return;
    }
  }

  DwgParser& parser_;
  const std::uint8_t* data_;
  std::uint64_t size_;
  bool r14_;
  bool r2007_;
  bool r2010_;
  cad::EntitySink& sink_;
  std::unordered_map<std::uint64_t, std::string>& names_;
  std::size_t names_loaded_ = 0;
  std::size_t reverse_maps_ = 0;
};

// ---------------------------------------------------------------------------
// Object loop

cad::Diagnostic layout_failure() {
  return cad::make_diagnostic(
      "dwg_layout_parse_failed", "Parse gap",
      "A DWG LAYOUT object was detected but its PlotSettings/Layout payload could not be decoded.",
      1);
}

class ObjectLoop {
 public:
  ObjectLoop(DwgParser& parser, ParseContext& context, cad::PostProcessSink& sink)
      : parser_(parser),
        context_(context),
        sink_(sink),
        data_(parser.sections.object_data.data()),
        size_(parser.sections.object_data.size()),
        flags_(parser.version) {}

  void run() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> objects(
        parser_.sections.handle_offsets.begin(), parser_.sections.handle_offsets.end());
    std::sort(objects.begin(), objects.end());
    for (const auto& [handle, offset] : objects) {
      if (++context_.progress_count % kProgressStep == 0) {
        debug_log("[DWG] parse_objects progress: %zu / %zu\n",
                  static_cast<std::size_t>(context_.progress_count),
                  parser_.sections.handle_offsets.size());
      }
      PreparedObject object;
      if (frame(handle, offset, object)) read_object(handle, object);
    }
  }

 private:
  // The object of `handle` framed at its offset, or found again.
  bool frame(std::uint64_t handle, std::uint64_t offset, PreparedObject& object) {
    const FramingError error =
        parser_.prepare_object(data_, size_, flags_.r2010, offset, object, false, false);
    if (error != FramingError::none) {
      if (!parser_.recover_object_offset(handle, offset, data_, size_, flags_.r2010, object)) {
        if (context_.offsets_unrecovered < kMaxInvalidOffsetLines) {
          debug_log("[DWG] object-map invalid: handle=%llu offset=%zu reason=%s\n",
                    static_cast<unsigned long long>(handle), static_cast<std::size_t>(offset),
                    framing_error_name(error));
        }
        ++context_.error_count;
        ++context_.offsets_unrecovered;
        return false;
      }
      ++context_.offsets_recovered;
    }
    if (!object.framing_ok) ++context_.framing_invalid_count;
    if (object.has_string_stream) ++context_.string_streams_prepared;
    if (resolve_handle_ref(handle, object.self_handle) == handle) return true;
    if (parser_.version == DwgVersion::r2007 &&
        parser_.recover_from_candidates(handle, offset, data_, size_, flags_.r2010, object)) {
      ++context_.r2007_self_handle_recoveries;
      ++context_.offsets_recovered;
      return true;
    }
    ++context_.self_handle_mismatches;
    return false;
  }

  bool is_graphic(std::int32_t type) const {
    if (is_graphic_type(type)) return true;
    if (type == kTypeSeqend || type == kTypeVertex2d || type == kTypePolyline2d) return true;
    if (type == kTypeAttrib && parser_.version >= DwgVersion::r2000) return true;
    const DwgClass* found = find_class(type);
    return found != nullptr && found->is_entity;
  }

  // The class of a class-based type; null for a fixed type.
  const DwgClass* find_class(std::int32_t type) const {
    const auto& classes = parser_.sections.classes_by_number;
    if (classes.empty()) return nullptr;
    const auto found = classes.find(type);
    return found == classes.end() ? nullptr : &found->second;
  }

  void read_object(std::uint64_t handle, PreparedObject& object) {
    const std::uint8_t* body = data_ + object.offset + object.ms_bytes + object.umc_bytes;
    const std::int32_t type = object.type;
    const bool graphic = is_graphic(type);
    BitReader main(body, object.size_bytes);
    main.set_limit(object.handle_stream_start);
    if (flags_.r2007 && object.handle_stream_start != 0) {
      locate_strings(main, object.handle_stream_start);
    }

    if (!read_type_fields(main, graphic, object)) {
      ++context_.error_count;
      return;
    }
    ++context_.objects_by_type[type];
    context_.object_types_by_handle[handle] = type;
    if (track_block_boundary(parser_, context_, type, handle, sink_, data_ + object.offset,
                             object.size_bytes, object.ms_bytes, object.umc_bytes,
                             object.handle_stream_start, object.size_bits)) {
      ++context_.non_graphic_count;
      return;
    }
    if (!read_prologue(main, graphic)) {
      ++context_.error_count;
      return;
    }

    cad::Entity tmpl = entity_template(handle, type);
    std::uint32_t num_reactors = 0;
    bool xdic_missing = false;
    EntityHandleLayout layout;
    const BitReader common_data = main;
    if (!read_entity_common(parser_, main, graphic, flags_.r2010, type, tmpl, num_reactors,
                            xdic_missing, layout)) {
      ++context_.error_count;
      return;
    }
    decode_custom_annotation(parser_, context_, type, handle, sink_, data_, size_, object.offset,
                             object.size_bytes, object.ms_bytes, object.umc_bytes,
                             object.handle_stream_start, object.size_bits, graphic, flags_.r2007,
                             tmpl, main.position());
    if (type == kTypeBlockHeader) {
      read_block_header(main, handle, body, object);
      ++context_.non_graphic_count;
    } else if (graphic) {
      decode_graphic(main, handle, body, object, tmpl, num_reactors, xdic_missing, layout);
      ++context_.graphic_count;
    } else {
      read_non_graphic(main, common_data, handle, body, object);
      ++context_.non_graphic_count;
    }
  }

  // The type code and, before R2010, the main-data size in bits that follow
  // it; R14 stores that size later, and it sets the handle-stream start there.
  // False on a reader error.
  bool read_type_fields(BitReader& main, bool graphic, PreparedObject& object) const {
    if (flags_.r2010) {
      main.read_ot();
    } else {
      main.read_bs();
      if (!flags_.r14) main.read_rl();
    }
    if (main.has_error()) return false;
    if (flags_.r14) {
      locate_r14_handle_stream(main, object.type, graphic, object);
      main.set_limit(object.handle_stream_start);
    }
    return true;
  }

  static cad::Entity entity_template(std::uint64_t handle, std::int32_t type) {
    cad::Entity tmpl;
    tmpl.id = static_cast<std::int64_t>(handle);
    tmpl.handle = handle;
    tmpl.type_code = type;
    tmpl.layer = -1;
    return tmpl;
  }

  // Own handle, extended data, the R14 main-data size and the preview of a
  // graphic object. False on a reader error or a preview beyond the data.
  bool read_prologue(BitReader& main, bool graphic) const {
    main.read_handle();
    skip_extended_data(main);
    if (flags_.r14 && !graphic) main.read_rl();  // taken by locate_r14_handle_stream
    if (graphic && !skip_preview(main)) return false;
    return !main.has_error();
  }

  // R14 stores the size of the main data after the extended data, and for
  // an entity after its preview; BLOCK and ENDBLK are entities there too.
  void locate_r14_handle_stream(const BitReader& main, std::int32_t type, bool graphic,
                                PreparedObject& object) const {
    BitReader ahead = main;
    ahead.read_handle();
    skip_extended_data(ahead);
    const bool entity = graphic || type == kTypeBlock || type == kTypeEndBlock;
    if (entity && !skip_preview(ahead)) return;
    const std::optional<std::uint64_t> stored = read_r14_stream_start(ahead, object.size_bits);
    if (!stored) return;
    object.handle_stream_start = *stored;
    object.handle_stream_bits = object.size_bits - *stored;
  }

  // The preview flag and, when set, the preview: its size is an RL before
  // R2010 and a BLL from R2010 on. False when it runs past the main data.
  bool skip_preview(BitReader& reader) const {
    if (!reader.read_b()) return true;
    const std::uint64_t preview = flags_.r2010 ? reader.read_bll() : reader.read_rl();
    if (preview == 0 || preview >= size_) return true;
    if (reader.has_error() || preview * 8 > reader.remaining_bits()) return false;
    reader.seek(reader.position() + preview * 8);
    return true;
  }

  void read_block_header(BitReader& main, std::uint64_t handle, const std::uint8_t* body,
                         const PreparedObject& object) {
    const std::string name = main.read_text();
    main.read_bs();
    main.read_b();
    main.read_b();
    const bool xref = main.read_b();
    const bool xref_overlaid = main.read_b();
    if (parser_.version >= DwgVersion::r2000) main.read_b();
    if (xref || xref_overlaid) parser_.xref_blocks[handle] = true;
    if (!name.empty()) parser_.sections.block_header_names[handle] = name;

    std::uint32_t collected = 0;
    if (handle_stream_usable(object.handle_stream_start, object.size_bits, object.size_bytes)) {
      BitReader stream =
          body_reader(body, object.size_bytes, object.handle_stream_start, object.size_bits);
      const std::uint64_t owner = resolve_handle_ref(handle, stream.read_handle());
      if (!stream.has_error() && owner != 0 && !name.empty()) {
        context_.block_names_by_handle[owner] = name;
      }
      for (std::uint32_t i = 0; i < kMaxBlockHeaderHandles; ++i) {
        const std::uint64_t owned = resolve_handle_ref(handle, stream.read_handle());
        if (stream.has_error()) break;
        if (owned == 0) continue;
        context_.block_header_by_owned_handle[owned] = handle;
        ++collected;
      }
    }
    if (name == "*Paper_Space" || name == "*Model_Space") {
      debug_log("[DWG BLOCK_HEADER handles] name='%s' handle=%llu collected=%u\n", name.c_str(),
                static_cast<unsigned long long>(handle), collected);
    }
  }

  void decode_graphic(const BitReader& main, std::uint64_t handle, const std::uint8_t* body,
                      const PreparedObject& object, const cad::Entity& tmpl,
                      std::uint32_t num_reactors, bool xdic_missing,
                      const EntityHandleLayout& layout) {
    const std::uint64_t first_new_entity = sink_.entities().size();
    BitReader reader(body, object.size_bytes);
    reader.set_limit(object.size_bits);
    reader.seek(main.position());
    reader.set_r2007_text(flags_.r2007);
    if (object.has_string_stream) {
      reader.set_string_stream(body, object.size_bytes, object.string_stream_pos);
    }
    const std::int32_t type = object.type;
    const DwgClass* found = find_class(type);
    const char* class_name = found != nullptr ? found->dxf_name.c_str() : nullptr;
    EntityDecoder::decode_entity(reader, type, tmpl, sink_, parser_.version, class_name, context_);
    read_entity_handles(parser_, context_, type, handle, sink_, data_, size_, object.offset,
                        object.size_bytes, object.ms_bytes, object.umc_bytes,
                        object.handle_stream_start, object.size_bits, first_new_entity,
                        num_reactors, xdic_missing, reader.position(), layout);
  }

  void read_non_graphic(BitReader& main, const BitReader& common_data, std::uint64_t handle,
                        const std::uint8_t* body, const PreparedObject& object) {
    const std::int32_t type = object.type;
    const DwgClass* found = find_class(type);
    const std::string_view class_name = found != nullptr ? found->dxf_name : std::string_view();
    // The drawings store their layouts as objects of the class LAYOUT.
    if (type == kTypeLayout || class_name == "LAYOUT") {
      read_layout(main, handle, body, object);
    }
    // The pre-scan has read every LTYPE it could frame; reading one again
    // would add its linetype twice.
    if (is_table_type(type) &&
        !(type == kTypeLinetype && parser_.linetype_handles.count(handle) != 0)) {
      parse_table_object(main, type, sink_, parser_.version, object.size_bits,
                         object.handle_stream_start, handle, parser_.layer_handles,
                         parser_.linetype_handles, parser_.text_style_handles,
                         parser_.dim_style_handles);
    }
    if (class_name == "SORTENTSTABLE") {
      read_sort_table(main, common_data, handle, body, object);
    }
  }

  void read_layout(const BitReader& main, std::uint64_t handle, const std::uint8_t* body,
                   const PreparedObject& object) {
    const std::int32_t index = parse_layout(main, sink_, parser_.version);
    if (index < 0) {
      sink_.add_diagnostic(layout_failure());
      return;
    }
    if (static_cast<std::size_t>(index) < sink_.layouts().size()) {
      sink_.layouts()[static_cast<std::size_t>(index)].handle = handle;
    }
    if (!handle_stream_usable(object.handle_stream_start, object.size_bits, object.size_bytes)) {
      return;
    }
    BitReader stream =
        body_reader(body, object.size_bytes, object.handle_stream_start, object.size_bits);
    for (std::uint32_t i = 0; i < kMaxLayoutHandles; ++i) {
      const HandleRef ref = stream.read_handle();
      if (stream.has_error()) break;
      if (is_null_ref(ref)) continue;
      const std::uint64_t resolved = resolve_handle_ref(handle, ref);
      if (resolved != 0) context_.layout_handles[index].push_back(resolved);
    }
  }

  // A draw-order table keeps its sort handles in the main data and, after
  // its owner, reactors, extension dictionary and block, the entity handles
  // in its handle stream, one pair per entry.
  void read_sort_table(BitReader& main, BitReader common_data, std::uint64_t handle,
                       const std::uint8_t* body, const PreparedObject& object) {
    const std::uint32_t reactors = common_data.read_bl();
    const bool xdic_missing = parser_.version >= DwgVersion::r2004 && common_data.read_b();
    const std::uint32_t count = std::min(main.read_bl(), kMaxSortEntries);
    if (main.has_error() || common_data.has_error() ||
        !handle_stream_usable(object.handle_stream_start, object.size_bits, object.size_bytes)) {
      return;
    }
    BitReader stream =
        body_reader(body, object.size_bytes, object.handle_stream_start, object.size_bits);
    stream.read_handle();  // owner
    for (std::uint32_t i = 0; i < reactors && !stream.has_error(); ++i) stream.read_handle();
    if (!xdic_missing) stream.read_handle();
    stream.read_handle();  // block
    for (std::uint32_t i = 0; i < count; ++i) {
      const HandleRef key = main.read_handle();
      const HandleRef entity = stream.read_handle();
      if (main.has_error() || stream.has_error()) return;
      const std::uint64_t resolved = resolve_handle_ref(handle, entity);
      if (resolved != 0) {
        parser_.sort_keys[resolved] =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value));
      }
    }
  }

  DwgParser& parser_;
  ParseContext& context_;
  cad::PostProcessSink& sink_;
  const std::uint8_t* data_;
  std::uint64_t size_;
  VersionFlags flags_;
};

std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Graphic objects whose decoder added nothing, summed over all types.
std::uint64_t decode_failures(const ParseContext& context) {
  std::uint64_t sum = 0;
  for (const auto& [type, dispatched] : context.entities_dispatched_by_type) {
    const auto found = context.entities_decoded_by_type.find(type);
    const std::uint64_t decoded =
        found == context.entities_decoded_by_type.end() ? 0 : found->second;
    if (dispatched > decoded) sum += dispatched - decoded;
  }
  return sum;
}

}  // namespace

void prescan_tables(DwgParser& parser, const std::uint8_t* data, std::uint64_t size, bool r2007,
                    bool r2010, cad::EntitySink& sink,
                    std::unordered_map<std::uint64_t, std::string>& names) {
  TablePrescan(parser, data, size, r2007, r2010, sink, names).run();
}

DwgStatus DwgParser::parse_objects(cad::PostProcessSink& sink) {
  if (sections.object_data.empty()) return make_status(kStatusMissingData, "No object data");
  const VersionFlags flags(version);
  const std::uint8_t* data = sections.object_data.data();
  const std::uint64_t size = sections.object_data.size();

  ParseContext context;
  context.start_time_ns = monotonic_ns();
  locator->reset_counters();
  prescan_tables(*this, data, size, flags.r2007, flags.r2010, sink, context.block_names_by_handle);
  // Most objects of a drawing are entities; reserving for them once avoids
  // holding two copies of the entity vector while it grows.
  sink.reserve(std::min<std::uint64_t>(sections.handle_offsets.size(), size / kMinEntityBytes), 0);
  ObjectLoop(*this, context, sink).run();

  if (is_debug_enabled()) EntityDecoder::print_parse_stats(context);
  const std::uint64_t failures = decode_failures(context);
  if (failures != 0) {
    sink.add_diagnostic(cad::make_diagnostic("dwg_entity_decode_failed", "Parse gap",
                                             "Some graphic DWG entities could not be decoded.",
                                             failures, version_display_name(version), "Entity"));
  }
  report_parse_summary(*this, context, sink, data, size, flags.r2010);
  post_process(context, sink, data, size, flags.r2010);
  return {};
}

}  // namespace dwg
