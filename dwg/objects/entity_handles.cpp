#include "dwg/objects/entity_handles.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "dwg/bits/object_type_codes.h"
#include "dwg/container/object_locator.h"
#include "dwg/entities/pending_polyline.h"
#include "dwg/objects/color_book.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/object_types.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxReactors = 1024;
// Entity mode 1: an entity of the active paper space, which stores no owner.
constexpr std::uint8_t kEntityModePaper = 1;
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

// The handle set of one entity.
struct EntityHandleRefs {
  std::uint64_t owner = 0;
  std::uint64_t xdictionary = 0;
  std::uint64_t color_book = 0;  // the DBCOLOR of a colour-book colour
  std::uint64_t layer_ref = 0;
  std::uint64_t linetype_ref = 0;                        // R14: the linetype handle after the layer
  std::array<std::uint64_t, kMaxCandidates> candidates;  // the first candidate_count are set
  std::size_t candidate_count = 0;
  std::uint64_t own_handles_bit = 0;  // where the type's own handles start; 0 when unread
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
// extension dictionary, the DBCOLOR of a colour-book colour, R2000's
// previous/next links, the layer, R14's linetype and links, then the type's
// own handles. `refs` starts as constructed.
void read_handle_set(BitReader& reader, std::uint64_t self, const VersionFeatures& version,
                     const EntityHandleLayout& layout, EntityHandleRefs& refs) {
  if (layout.entity_mode == 0) refs.owner = read_single(reader, self);
  const std::uint32_t reactors = std::min(layout.num_reactors, kMaxReactors);
  for (std::uint32_t i = 0; i < reactors && !reader.has_error(); ++i) reader.read_handle();
  if ((version.up_to_r2000 || !layout.xdic_missing) && !reader.has_error()) {
    refs.xdictionary = read_single(reader, self);
  }
  if (layout.color_book && !reader.has_error()) refs.color_book = read_single(reader, self);
  if (version.r2000) skip_links(reader, layout);
  if (!reader.has_error()) refs.layer_ref = read_single(reader, self);
  if (!version.from_r2000) {
    if (!layout.linetype_by_layer && !reader.has_error()) {
      refs.linetype_ref = read_single(reader, self);
    }
    skip_links(reader, layout);
  }
  if (!reader.has_error()) refs.own_handles_bit = reader.position();
  read_handle_run(reader, self, kMaxCandidates, [&](std::uint64_t h) {
    refs.add_candidate(h);
    return true;
  });
  refs.stream_ok = !reader.has_error();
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

// The handle and owner of the entity at `index`, for post-processing.
void record_references(PendingReferences& references, std::uint64_t index, std::uint64_t handle,
                       const cad::Entity& entity) {
  references.entity_handles.set(index, handle);
  if (entity.owner_handle != 0) references.entity_owners.set(index, entity.owner_handle);
}

// Everything one call needs about the object being read.
struct HandleStreamJob {
  DwgParser& parser;
  ParseContext& context;
  cad::PostProcessSink& sink;
  const ObjectView& object;
  std::uint64_t decode_end_bit;

  std::uint64_t handle() const { return object.handle(); }
  std::uint64_t size_bits() const { return object.size_bits(); }
  std::uint64_t stream_start() const { return object.handle_stream_start(); }
  std::uint64_t stream_bits() const {
    return size_bits() > stream_start() ? size_bits() - stream_start() : 0;
  }
  bool decode_end_usable() const {
    return object.body() != nullptr && decode_end_bit != 0 && decode_end_bit <= size_bits() &&
           size_bits() - decode_end_bit >= kMinHandleStreamBits;
  }

  // The linetype index named by the stream, -1 when none.
  std::int32_t find_linetype(const EntityHandleRefs& refs) const {
    const std::int32_t index =
        refs.linetype_ref != 0 ? lookup(parser.tables.linetype_handles, refs.linetype_ref) : -1;
    return index >= 0 ? index : first_candidate_in(parser.tables.linetype_handles, refs);
  }

  // The entity's layer index, -1 when nothing names a known layer.
  std::int32_t find_layer(const EntityHandleRefs& refs) const {
    const HandleIndexMap& layers = parser.tables.layer_handles;
    if (refs.layer_ref != 0) {
      const std::int32_t index = lookup(layers, refs.layer_ref);
      if (index >= 0) return index;
    }
    if (layers.empty()) return -1;
    if (parser.features.r14 && decode_end_usable()) {
      const std::int32_t index =
          scan_run_for(layers, object.reader(decode_end_bit, size_bits()), handle());
      if (index >= 0) return index;
    }
    if (!object.handle_stream_usable()) return -1;
    return scan_run_for(layers, object.handle_stream(), handle());
  }

  bool names_block_header(std::uint64_t h) {
    // The known headers first: a lookup of an unknown handle may index the
    // whole object data.
    return parser.sections.block_header_names.count(h) != 0 ||
           peek_object_type(parser, context, h) == kTypeBlockHeader;
  }

  void collect_block_header_fallback(std::uint64_t start, std::uint64_t end,
                                     std::vector<std::uint64_t>& found) {
    if (start >= end || end > size_bits()) return;
    BitReader reader = object.reader(start, end);
    for (std::size_t attempt = 0; attempt < kMaxRunHandles && !reader.has_error(); ++attempt) {
      const HandleRef ref = reader.read_handle();
      if (reader.has_error() || is_null_ref(ref)) continue;
      const std::uint64_t h = resolve_handle_ref(handle(), ref);
      if (h != 0 && names_block_header(h)) found.push_back(h);
    }
  }

  void capture_insert(const EntityHandleRefs& refs, std::uint64_t last_entity) {
    if (refs.candidate_count != 0) {
      context.references.insert_handles[last_entity].assign(refs.begin(), refs.end());
      return;
    }
    std::vector<std::uint64_t> found;
    const bool r2004 = parser.features.r2004;
    const std::uint64_t end = size_bits();
    if (stream_bits() >= kMinHandleStreamBits) {
      const std::uint64_t start = r2004 && stream_start() >= kFallbackShiftBits
                                      ? stream_start() - kFallbackShiftBits
                                      : stream_start();
      collect_block_header_fallback(start, end, found);
    }
    if (r2004 && found.empty() && end >= 64) {
      for (std::uint64_t s = kFallbackWindowStart; found.empty(); s += kFallbackWindowStep) {
        collect_block_header_fallback(s, std::min(s + kFallbackWindowBits, end), found);
        if (s + 16 > end) break;
      }
    }
    if (r2004 && found.empty()) {
      for (const std::uint64_t h : {refs.owner, refs.xdictionary, refs.layer_ref}) {
        if (h != 0 && names_block_header(h)) found.push_back(h);
      }
    }
    if (!found.empty()) context.references.fallback_candidates[last_entity] = std::move(found);
  }

  void add_viewport_frozen_layers(const EntityHandleRefs& refs, std::uint64_t first,
                                  std::uint64_t count) {
    std::vector<std::int32_t> layers;
    for (const std::uint64_t h : refs) {
      const std::int32_t index = lookup(parser.tables.layer_handles, h);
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
        ++context.counters.viewport_frozen_layer_refs;
      }
      ++context.counters.viewports_with_frozen_layers;
    }
  }

  // What the stream names, looked up once for every entity it applies to.
  struct ResolvedRefs {
    std::int32_t layer = -1;
    std::int32_t linetype = -1;
    std::int32_t text_style = -1;
    std::optional<std::uint32_t> book_color;
  };

  ResolvedRefs resolve(const EntityHandleRefs& refs) const {
    ResolvedRefs resolved;
    resolved.layer = find_layer(refs);
    resolved.linetype = find_linetype(refs);
    if (refs.color_book != 0) resolved.book_color = color_book_value(parser, refs.color_book);
    const bool text_type = object.type() == kTypeText || object.type() == kTypeMtext;
    if (text_type) resolved.text_style = first_candidate_in(parser.tables.text_style_handles, refs);
    return resolved;
  }

  void apply_to_entity(const EntityHandleRefs& refs, const ResolvedRefs& resolved,
                       const EntityHandleLayout& layout, cad::Entity& entity) {
    if (refs.owner != 0) entity.owner_handle = refs.owner;
    if (resolved.book_color) set_true_color(entity, *resolved.book_color);
    if (layout.entity_mode == kEntityModePaper) entity.space = cad::kPaperSpace;
    if (resolved.layer >= 0) {
      entity.layer = resolved.layer;
      ++context.counters.layers_resolved;
    }
    if ((entity.linetype == -1 || entity.linetype == -2) && resolved.linetype >= 0) {
      entity.linetype = resolved.linetype;
      ++context.counters.linetypes_resolved;
    }
    cad::TextGeometry* text = entity.text();
    if (resolved.text_style >= 0 && text != nullptr && text->text_style_index <= 0) {
      text->text_style_index = resolved.text_style;
    }
  }

  void apply_to_entities(const EntityHandleRefs& refs, const EntityHandleLayout& layout,
                         std::uint64_t first, std::uint64_t count) {
    if (first >= count) return;
    std::vector<cad::Entity>& entities = sink.entities();
    const ResolvedRefs resolved = resolve(refs);
    for (std::uint64_t i = first; i < count; ++i) {
      apply_to_entity(refs, resolved, layout, entities[i]);
      record_references(context.references, i, handle(), entities[i]);
    }
  }

  // A polyline header's stream names the layer, linetype and owner of what
  // it makes, and lists its parts; the stream of a vertex or SEQEND names the
  // header it joins, which may then be added.
  void assemble_polyline(const EntityHandleRefs& refs, const EntityHandleLayout& layout) {
    PolylineAssembly& polylines = context.polylines;
    if (is_polyline_header(object.type())) {
      PendingPolyline* header = find_pending_polyline(polylines, handle());
      if (header == nullptr) return;
      apply_to_entity(refs, resolve(refs), layout, header->tmpl);
      if (refs.own_handles_bit != 0) list_polyline_parts(refs, *header);
      return;
    }
    const std::uint64_t first = sink.entities().size();
    place_polyline_part(polylines, object.type(), handle(), refs.owner, sink, context.dispatch);
    record_assembled_entities(context, sink, first);
  }

  // R14 and R2000 list the first and the last vertex, later versions every
  // owned vertex and face; the SEQEND follows.
  void list_polyline_parts(const EntityHandleRefs& refs, PendingPolyline& header) {
    BitReader reader = object.reader(refs.own_handles_bit, size_bits());
    const std::uint64_t vertices = parser.features.from_r2004 ? header.owned_count : 2;
    for (std::uint64_t i = 0; i < vertices && !reader.has_error(); ++i) {
      list_polyline_part(context.polylines, handle(), read_single(reader, handle()), true);
    }
    const std::uint64_t seqend = read_single(reader, handle());
    list_polyline_part(context.polylines, handle(), seqend, false);
    // A list cut short leaves the header waiting for the end of the loop.
    header.parts_known = !reader.has_error();
  }
};

}  // namespace

void record_assembled_entities(ParseContext& context, cad::PostProcessSink& sink,
                               std::uint64_t first) {
  const std::vector<cad::Entity>& entities = sink.entities();
  for (std::uint64_t i = first; i < entities.size(); ++i) {
    record_references(context.references, i, entities[i].handle, entities[i]);
  }
}

void read_entity_handles(DwgParser& parser, ParseContext& context, const ObjectView& object,
                         cad::PostProcessSink& sink, std::uint64_t first_new_entity,
                         std::uint64_t decode_end_bit, const EntityHandleLayout& layout) {
  const std::uint64_t count = sink.entities().size();
  const bool polyline_object = is_polyline_header(object.type()) || is_polyline_part(object.type());
  if (first_new_entity >= count && !polyline_object) return;
  HandleStreamJob job{parser, context, sink, object, decode_end_bit};

  EntityHandleRefs refs;
  std::uint64_t set_start = 0;
  bool read_set = object.handle_stream_usable();
  if (read_set) {
    set_start = object.handle_stream_start();
  } else if (parser.features.r2000 && job.stream_bits() < kMinHandleStreamBits &&
             job.decode_end_usable()) {
    set_start = decode_end_bit;
    read_set = true;
  }
  if (read_set) {
    BitReader reader = object.reader(set_start, object.size_bits());
    read_handle_set(reader, object.handle(), parser.features, layout, refs);
  }

  // A polyline header its decoder rejected is a placeholder.
  job.apply_to_entities(refs, layout, first_new_entity, count);
  if (polyline_object) {
    job.assemble_polyline(refs, layout);
    return;
  }
  const std::int32_t type = object.type();
  if (type == kTypeInsert || type == kTypeMinsert) job.capture_insert(refs, count - 1);
  if (type == kTypeViewport && refs.stream_ok) {
    job.add_viewport_frozen_layers(refs, first_new_entity, count);
  }
}

}  // namespace dwg
