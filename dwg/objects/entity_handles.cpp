#include "dwg/objects/entity_handles.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dwg/bits/object_type_codes.h"
#include "dwg/container/object_locator.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/handle_stream.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxReactors = 1024;
constexpr std::size_t kMaxCandidates = 30;
constexpr std::size_t kMaxRunHandles = 30;
constexpr std::uint64_t kFallbackShiftBits = 96;
constexpr std::uint64_t kFallbackWindowStart = 48;
constexpr std::uint64_t kFallbackWindowStep = 8;
constexpr std::uint64_t kFallbackWindowBits = 128;

// One H: 0 on a reader error or a null reference, else the resolved handle.
std::uint64_t read_single(BitReader& reader, std::uint64_t self) {
  const HandleRef ref = reader.read_handle();
  if (reader.has_error() || is_null_ref(ref)) return 0;
  return resolve_handle_ref(self, ref);
}

// Up to `max_count` H, ending at a reader error, a null reference or a handle
// resolving to 0; `visit` gets each resolved handle and returns false to stop.
template <typename Visit>
void read_handle_run(BitReader& reader, std::uint64_t self, std::size_t max_count, Visit visit) {
  for (std::size_t i = 0; i < max_count; ++i) {
    const HandleRef ref = reader.read_handle();
    if (reader.has_error() || is_null_ref(ref)) return;
    const std::uint64_t resolved = resolve_handle_ref(self, ref);
    if (resolved == 0 || !visit(resolved)) return;
  }
}

// The bytes of one object after its size fields.
struct ObjectBody {
  const std::uint8_t* data = nullptr;
  std::uint64_t size_bytes = 0;
  std::uint64_t size_bits = 0;

  BitReader reader(std::uint64_t start, std::uint64_t end) const {
    return body_reader(data, size_bytes, start, end);
  }
};

// The handle set of one entity.
struct EntityHandleRefs {
  std::uint64_t owner = 0;
  std::uint64_t xdictionary = 0;
  std::uint64_t layer_ref = 0;
  std::uint64_t linetype_ref = 0;  // R14: the linetype handle after the layer
  std::array<std::uint64_t, kMaxCandidates> candidates{};
  std::size_t candidate_count = 0;
  bool stream_ok = false;

  const std::uint64_t* begin() const { return candidates.data(); }
  const std::uint64_t* end() const { return candidates.data() + candidate_count; }
  void add_candidate(std::uint64_t h) {
    if (candidate_count < kMaxCandidates) candidates[candidate_count++] = h;
  }
};

void skip_links(BitReader& reader, const EntityHandleLayout& layout) {
  if (layout.no_links) return;
  reader.read_handle();
  reader.read_handle();
}

// The stream holds: the owner (entity mode 0 only), the reactors, the
// extension dictionary, R2000's previous/next links, the layer, R14's
// linetype and links, then the type's own handles.
EntityHandleRefs read_handle_set(BitReader& reader, std::uint64_t self, DwgVersion version,
                                 std::uint32_t num_reactors, bool xdic_missing,
                                 const EntityHandleLayout& layout) {
  EntityHandleRefs refs;
  if (layout.entity_mode == 0) refs.owner = read_single(reader, self);
  const std::uint32_t reactors = std::min(num_reactors, kMaxReactors);
  for (std::uint32_t i = 0; i < reactors && !reader.has_error(); ++i) reader.read_handle();
  if ((version <= DwgVersion::r2000 || !xdic_missing) && !reader.has_error()) {
    refs.xdictionary = read_single(reader, self);
  }
  if (version == DwgVersion::r2000) skip_links(reader, layout);
  if (!reader.has_error()) refs.layer_ref = read_single(reader, self);
  if (version <= DwgVersion::r14) {
    if (!layout.linetype_by_layer && !reader.has_error()) {
      refs.linetype_ref = read_single(reader, self);
    }
    skip_links(reader, layout);
  }
  read_handle_run(reader, self, kMaxCandidates, [&](std::uint64_t h) {
    refs.add_candidate(h);
    return true;
  });
  refs.stream_ok = !reader.has_error();
  return refs;
}

std::int32_t lookup(const HandleIndexMap& map, std::uint64_t h) {
  const auto it = map.find(h);
  return it == map.end() ? -1 : it->second;
}

// The first handle of a run found in `map` with an index of 0 or more.
std::int32_t scan_run_for(const HandleIndexMap& map, BitReader reader, std::uint64_t self) {
  std::int32_t found = -1;
  read_handle_run(reader, self, kMaxRunHandles, [&](std::uint64_t h) {
    found = lookup(map, h);
    return found < 0;
  });
  return found;
}

std::int32_t first_candidate_in(const HandleIndexMap& map, const EntityHandleRefs& refs) {
  for (const std::uint64_t h : refs) {
    const std::int32_t index = lookup(map, h);
    if (index >= 0) return index;
  }
  return -1;
}

// Everything one call needs about the object being read.
struct HandleStreamJob {
  DwgParser& parser;
  ParseContext& context;
  cad::PostProcessSink& sink;
  const std::uint8_t* object_data;
  std::uint64_t data_size;
  std::int32_t type;
  std::uint64_t handle;
  ObjectBody body;
  std::uint64_t stream_start;
  std::uint64_t stream_bits;
  bool stream_valid;
  std::uint64_t decode_end_bit;

  bool r2010() const { return parser.version >= DwgVersion::r2010; }
  bool r2007() const { return parser.version >= DwgVersion::r2007; }
  bool decode_end_usable() const {
    return body.data != nullptr && decode_end_bit != 0 && decode_end_bit <= body.size_bits &&
           body.size_bits - decode_end_bit >= kMinHandleStreamBits;
  }

  // The linetype index named by the stream, -1 when none.
  std::int32_t find_linetype(const EntityHandleRefs& refs) const {
    const std::int32_t index =
        refs.linetype_ref != 0 ? lookup(parser.linetype_handles, refs.linetype_ref) : -1;
    return index >= 0 ? index : first_candidate_in(parser.linetype_handles, refs);
  }

  // The entity's layer index, -1 when nothing names a known layer.
  std::int32_t find_layer(const EntityHandleRefs& refs) const {
    const HandleIndexMap& layers = parser.layer_handles;
    if (refs.layer_ref != 0) {
      const std::int32_t index = lookup(layers, refs.layer_ref);
      if (index >= 0) return index;
    }
    if (layers.empty()) return -1;
    if (parser.version == DwgVersion::r14 && decode_end_usable()) {
      const std::int32_t index =
          scan_run_for(layers, body.reader(decode_end_bit, body.size_bits), handle);
      if (index >= 0) return index;
    }
    if (!stream_valid) return -1;
    return scan_run_for(layers, body.reader(stream_start, body.size_bits), handle);
  }

  bool names_block_header(std::uint64_t h) {
    return peek_object_type(parser, context, h, object_data, data_size, r2007(), r2010()) ==
               kTypeBlockHeader ||
           parser.sections.block_header_names.count(h) != 0;
  }

  void collect_block_header_fallback(std::uint64_t start, std::uint64_t end,
                                     std::vector<std::uint64_t>& found) {
    if (start >= end || end > body.size_bits) return;
    BitReader reader = body.reader(start, end);
    for (std::size_t attempt = 0; attempt < kMaxRunHandles && !reader.has_error(); ++attempt) {
      const HandleRef ref = reader.read_handle();
      if (reader.has_error() || is_null_ref(ref)) continue;
      const std::uint64_t h = resolve_handle_ref(handle, ref);
      if (h != 0 && names_block_header(h)) found.push_back(h);
    }
  }

  void capture_insert(const EntityHandleRefs& refs, std::uint64_t last_entity) {
    if (refs.candidate_count != 0) {
      context.insert_handles[last_entity].assign(refs.begin(), refs.end());
      return;
    }
    std::vector<std::uint64_t> found;
    const bool r2004 = parser.version == DwgVersion::r2004;
    if (stream_bits >= kMinHandleStreamBits) {
      const std::uint64_t start = r2004 && stream_start >= kFallbackShiftBits
                                      ? stream_start - kFallbackShiftBits
                                      : stream_start;
      collect_block_header_fallback(start, body.size_bits, found);
    }
    if (r2004 && found.empty() && body.size_bits >= 64) {
      for (std::uint64_t s = kFallbackWindowStart; found.empty(); s += kFallbackWindowStep) {
        collect_block_header_fallback(s, std::min(s + kFallbackWindowBits, body.size_bits), found);
        if (s + 16 > body.size_bits) break;
      }
    }
    if (r2004 && found.empty()) {
      for (const std::uint64_t h : {refs.owner, refs.xdictionary, refs.layer_ref}) {
        if (h != 0 && names_block_header(h)) found.push_back(h);
      }
    }
    if (!found.empty()) context.fallback_candidates[last_entity] = std::move(found);
  }

  void add_viewport_frozen_layers(const EntityHandleRefs& refs, std::uint64_t first,
                                  std::uint64_t count) {
    std::vector<std::int32_t> layers;
    for (const std::uint64_t h : refs) {
      const std::int32_t index = lookup(parser.layer_handles, h);
      if (index >= 0 && std::find(layers.begin(), layers.end(), index) == layers.end()) {
        layers.push_back(index);
      }
    }
    if (layers.empty()) return;
    std::vector<cad::Entity>& entities = sink.entities();
    std::vector<cad::Viewport>& viewports = sink.viewports();
    for (std::uint64_t i = first; i < count; ++i) {
      const cad::Entity& entity = entities[i];
      if (entity.kind != cad::GeometryKind::viewport || entity.viewport_index < 0 ||
          static_cast<std::uint64_t>(entity.viewport_index) >= viewports.size()) {
        continue;
      }
      std::vector<std::int32_t>& frozen =
          viewports[static_cast<std::size_t>(entity.viewport_index)].frozen_layer_indices;
      for (const std::int32_t index : layers) {
        if (std::find(frozen.begin(), frozen.end(), index) != frozen.end()) continue;
        frozen.push_back(index);
        ++context.viewport_frozen_layer_refs;
      }
      ++context.viewports_with_frozen_layers;
    }
  }

  void apply_to_entities(const EntityHandleRefs& refs, std::uint64_t first, std::uint64_t count) {
    std::vector<cad::Entity>& entities = sink.entities();
    const std::int32_t layer = find_layer(refs);
    const std::int32_t linetype = find_linetype(refs);
    const bool text_type = type == kTypeText || type == kTypeMtext;
    const std::int32_t text_style =
        text_type ? first_candidate_in(parser.text_style_handles, refs) : -1;
    for (std::uint64_t i = first; i < count; ++i) {
      cad::Entity& entity = entities[i];
      context.entity_handles[i] = handle;
      if (refs.owner != 0) {
        context.entity_owners[i] = refs.owner;
        context.owner_candidates[i] = {refs.owner};
        entity.owner_handle = refs.owner;
      }
      if (layer >= 0) {
        entity.layer = layer;
        ++context.layers_resolved;
      }
      if ((entity.linetype == -1 || entity.linetype == -2) && linetype >= 0) {
        entity.linetype = linetype;
        ++context.linetypes_resolved;
      }
      cad::TextGeometry* text = entity.text();
      if (text_style >= 0 && text != nullptr && text->text_style_index <= 0) {
        text->text_style_index = text_style;
      }
    }
  }
};

}  // namespace

void read_entity_handles(DwgParser& parser, ParseContext& context, std::int32_t type,
                         std::uint64_t handle, cad::PostProcessSink& sink,
                         const std::uint8_t* object_data, std::uint64_t data_size,
                         std::uint64_t offset, std::uint64_t size_bytes, std::uint64_t ms_bytes,
                         std::uint64_t umc_bytes, std::uint64_t handle_stream_start,
                         std::uint64_t size_bits, std::uint64_t first_new_entity,
                         std::uint32_t num_reactors, bool xdic_missing,
                         std::uint64_t decode_end_bit, const EntityHandleLayout& layout) {
  const std::uint64_t count = sink.entities().size();
  if (first_new_entity >= count) return;
  ObjectBody body;
  if (object_data != nullptr && offset <= data_size && ms_bytes <= data_size - offset &&
      umc_bytes <= data_size - offset - ms_bytes &&
      size_bytes <= data_size - offset - ms_bytes - umc_bytes) {
    body = ObjectBody{object_data + offset + ms_bytes + umc_bytes, size_bytes, size_bits};
  }

  const std::uint64_t stream_bits =
      size_bits > handle_stream_start ? size_bits - handle_stream_start : 0;
  const bool stream_valid =
      body.data != nullptr && handle_stream_usable(handle_stream_start, size_bits, size_bytes);
  HandleStreamJob job{parser,       context,       sink, object_data,         data_size,
                      type,         handle,        body, handle_stream_start, stream_bits,
                      stream_valid, decode_end_bit};

  EntityHandleRefs refs;
  std::uint64_t set_start = 0;
  bool read_set = job.stream_valid;
  if (read_set) {
    set_start = handle_stream_start;
  } else if (parser.version == DwgVersion::r2000 && stream_bits < kMinHandleStreamBits &&
             job.decode_end_usable()) {
    set_start = decode_end_bit;
    read_set = true;
  }
  if (read_set) {
    BitReader reader = job.body.reader(set_start, size_bits);
    refs = read_handle_set(reader, handle, parser.version, num_reactors, xdic_missing, layout);
  }

  job.apply_to_entities(refs, first_new_entity, count);
  if (type == kTypeInsert || type == kTypeMinsert) job.capture_insert(refs, count - 1);
  if (type == kTypeViewport && refs.stream_ok) {
    job.add_viewport_frozen_layers(refs, first_new_entity, count);
  }
}

std::int32_t peek_object_type(DwgParser& parser, ParseContext& context, std::uint64_t handle,
                              const std::uint8_t* object_data, std::uint64_t data_size,
                              bool /*r2007*/, bool r2010) {
  const auto known = context.object_types_by_handle.find(handle);
  if (known != context.object_types_by_handle.end()) return known->second;
  PreparedObject prepared;
  std::uint64_t offset = ~std::uint64_t{0};
  const auto mapped = parser.sections.handle_offsets.find(handle);
  if (mapped != parser.sections.handle_offsets.end()) {
    offset = mapped->second;
    if (parser.prepare_object(object_data, data_size, r2010, offset, prepared, false, false) ==
        FramingError::none) {
      return prepared.type;
    }
  }
  if (parser.recover_object_offset(handle, offset, object_data, data_size, r2010, prepared)) {
    return prepared.type;
  }
  return 0;
}

}  // namespace dwg
