/*
 * Routes each graphic object to its decoder and keeps per-type statistics. For fixed type codes
 * the decoder comes from a compile-time table built from DWG_OBJECT_TYPES; for class-based types
 * it comes from a substring match on the DXF class name. call_decoder feeds each decoder just the
 * parameters it declares, taken from a TypeCall. decode_entity then counts the outcome under the
 * type or its failure key and sets the render class on entities the call added. count_unreadable,
 * count_dropped, add_placeholder and print_parse_stats share the same DispatchStats.
 */
#include "dwg/entities/entity_dispatcher.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/pending_polyline.h"

namespace dwg {

namespace {

// Render class and class-flag bits of a kind.
struct KindClass {
  cad::EntityClass render_class;
  std::uint8_t flags;
};

KindClass classify(cad::GeometryKind kind) {
  using cad::EntityClass;
  using cad::GeometryKind;
  // Texts get class flag 2 and annotations flag 1; every other kind has flag 0. Any kind not
  // listed, a placeholder included, falls to the curve class.
  switch (kind) {
    case GeometryKind::text:
    case GeometryKind::mtext:
      return {EntityClass::text, 2};
    case GeometryKind::dimension:
    case GeometryKind::leader:
    case GeometryKind::tolerance:
    case GeometryKind::multileader:
      return {EntityClass::annotation, 1};
    case GeometryKind::hatch:
    case GeometryKind::solid:
      return {EntityClass::fill, 0};
    case GeometryKind::insert:
    case GeometryKind::viewport:
      return {EntityClass::reference, 0};
    case GeometryKind::point:
    case GeometryKind::ray:
    case GeometryKind::xline:
      return {EntityClass::construction, 0};
    default:
      return {EntityClass::curve, 0};
  }
}

void classify_new_entities(cad::PostProcessSink& sink, std::uint64_t first) {
  std::vector<cad::Entity>& entities = sink.entities();
  // Starts at the count taken before the decoder ran, so entities added earlier are not
  // reclassified.
  for (std::uint64_t i = first; i < entities.size(); ++i) {
    cad::Entity& entity = entities[i];
    const KindClass kind_class = classify(entity.kind);
    entity.render_class = kind_class.render_class;
    // The flag is ORed in, so bits already set on the template are kept.
    entity.class_flags |= kind_class.flags;
  }
}

std::uint64_t count_of(const TypeCountMap& counts, std::int32_t key) {
  // Uses find rather than operator[], so a missing key reads as 0 without inserting into the map.
  const auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

// What a fixed type's decoder may take besides its reader.
struct TypeCall {
  // All members are references, valid only during one decode_entity call.
  const cad::Entity& tmpl;
  cad::EntitySink& sink;
  const VersionFeatures& version;
  PolylineAssembly& polylines;
  std::int32_t type;
};

template <typename Param>
Param argument(const TypeCall& call) {
  // The field is chosen by the parameter's exact type. A decoder with any other parameter type
  // fails the static_assert at compile time, so a new signature needs a branch here.
  if constexpr (std::is_same_v<Param, const cad::Entity&>) {
    return call.tmpl;
  } else if constexpr (std::is_same_v<Param, cad::EntitySink&>) {
    return call.sink;
  } else if constexpr (std::is_same_v<Param, const VersionFeatures&>) {
    return call.version;
  } else if constexpr (std::is_same_v<Param, PolylineAssembly&>) {
    return call.polylines;
  } else {
    static_assert(std::is_same_v<Param, std::int32_t>);
    return call.type;
  }
}

// Calls a decoder with the arguments its parameters name.
template <auto decode>
DecodeOutcome call_decoder(EntityDecoder& decoder, const TypeCall& call) {
  // The lambda deduces the parameter list from the member-pointer type. For example,
  // decode_dimension receives tmpl, sink, version and type in that order, and decode_seqend
  // receives nothing.
  return [&]<typename... Params>(DecodeOutcome (EntityDecoder::*)(Params...)) {
    return (decoder.*decode)(argument<Params>(call)...);
  }(decode);
}

using TypeDecoder = DecodeOutcome (*)(EntityDecoder&, const TypeCall&);

// The decoder of each fixed type code, null where it has none.
constexpr auto kTypeDecoders = [] {
  // The array is value-initialised to null. Only type entries that carry a trailing decoder name
  // assign a slot; __VA_OPT__ makes the others expand to nothing.
  std::array<TypeDecoder, kFirstClassType> decoders{};
#define DWG_TYPE_DECODER(code, constant, name, kind, ...) \
  __VA_OPT__(decoders[code] = &call_decoder<&EntityDecoder::decode_##__VA_ARGS__>;)
  DWG_OBJECT_TYPES(DWG_TYPE_DECODER)
#undef DWG_TYPE_DECODER
  return decoders;
}();

// The decoder of a class-based type by its class name; null when no name matches.
TypeDecoder class_decoder(const char* class_name) {
  // strstr is case-sensitive, which is why both spellings of hatch and dimension names are listed.
  // The first match in the order below wins.
  const auto contains = [class_name](const char* part) {
    return std::strstr(class_name, part) != nullptr;
  };
  if (contains("LWPOLYLINE")) return &call_decoder<&EntityDecoder::decode_lw_polyline>;
  if (contains("MULTILEADER")) return &call_decoder<&EntityDecoder::decode_multileader>;
  if (contains("HATCH") || contains("AcDbHatch")) {
    return &call_decoder<&EntityDecoder::decode_hatch>;
  }
  if (contains("DIMENSION") || contains("AcDbDimension")) {
    return &call_decoder<&EntityDecoder::decode_dimension>;
  }
  return nullptr;
}

// The decoder of a fixed type by its code, of a class-based one by its class
// name; null for a type that no decoder converts.
TypeDecoder decoder_of(std::int32_t type, const char* class_name) {
  // A class-based type without a class name gets no decoder, and neither does a negative code.
  if (type >= kFirstClassType) return class_name != nullptr ? class_decoder(class_name) : nullptr;
  return type >= 0 ? kTypeDecoders[type] : nullptr;
}

}  // namespace

bool EntityDecoder::decode_entity(BitReader& reader, std::int32_t type, const cad::Entity& tmpl,
                                  const char* class_name, DecodeContext& context) {
  DispatchStats& stats = context.dispatch;
  // The object is counted as dispatched even when no decoder exists. print_parse_stats relies on
  // this total for its rate.
  ++stats.entities_dispatched_by_type[type];
  const TypeDecoder decode = decoder_of(type, class_name);
  if (decode == nullptr) {
    ++stats.entities_without_decoder;
    return true;
  }
  cad::PostProcessSink& sink = context.sink;
  // The count taken here marks where new entities start and shows whether the decoder added any.
  const std::uint64_t before = sink.entity_count();
  // A fresh decoder is made for each call, bound to the shared reader.
  EntityDecoder decoder(reader);
  const DecodeOutcome outcome =
      decode(decoder, {tmpl, sink, context.version, context.polylines, type});
  // One rule for every type, fixed or class-based: the outcome. What the
  // model's budget refused is no decode failure: the sink counts it.
  const bool counted = outcome == DecodeOutcome::decoded || outcome == DecodeOutcome::over_budget;
  // Failures go under failure_key(type), a separate map key from successes.
  ++stats.entities_decoded_by_type[counted ? type : failure_key(type)];
  classify_new_entities(sink, before);
  // A polyline's parts are no entities of their own.
  return !counted && sink.entity_count() == before && !is_polyline_part(type);
}

void EntityDecoder::add_placeholder(const cad::Entity& tmpl, cad::EntitySink& sink,
                                    DispatchStats& stats) {
  // Copies the template, keeping its common data, and replaces only the geometry with an empty
  // placeholder.
  cad::Entity entity = tmpl;
  entity.set_geometry<cad::GeometryKind::placeholder>({});
  sink.add_entity(std::move(entity));
  ++stats.placeholders;
}

void EntityDecoder::count_unreadable(std::int32_t type, DispatchStats& stats) {
  // Counts the object both as dispatched and as failed, so its rate drops.
  ++stats.entities_dispatched_by_type[type];
  ++stats.entities_decoded_by_type[failure_key(type)];
}

void EntityDecoder::count_dropped(std::int32_t type, DispatchStats& stats) {
  std::uint64_t& decoded = stats.entities_decoded_by_type[type];
  // Moves one count from success to failure. The guard keeps the success count from going below
  // zero.
  if (decoded > 0) --decoded;
  ++stats.entities_decoded_by_type[failure_key(type)];
}

// Entries of the decoders that several types share.
DecodeOutcome EntityDecoder::decode_text(const cad::Entity& tmpl, cad::EntitySink& sink,
                                         const VersionFeatures& version) {
  // TEXT and ATTRIB share one reader function, differing only in the attribute flag.
  return read_text(tmpl, sink, version, false);
}

DecodeOutcome EntityDecoder::decode_attrib(const cad::Entity& tmpl, cad::EntitySink& sink,
                                           const VersionFeatures& version) {
  return read_text(tmpl, sink, version, true);
}

DecodeOutcome EntityDecoder::decode_insert(const cad::Entity& tmpl, cad::EntitySink& sink,
                                           const VersionFeatures& version) {
  // INSERT and MINSERT likewise share read_insert, told apart by the flag.
  return read_insert(tmpl, sink, version, false);
}

DecodeOutcome EntityDecoder::decode_minsert(const cad::Entity& tmpl, cad::EntitySink& sink,
                                            const VersionFeatures& version) {
  return read_insert(tmpl, sink, version, true);
}

void EntityDecoder::print_parse_stats(const DispatchStats& stats) {
  std::fprintf(stderr, "[DWG ENTITY PARSE STATS]\n");
  for (const auto& [type, dispatched] : stats.entities_dispatched_by_type) {
    // The cast to unsigned also skips negative codes, since they become large values.
    if (dispatched == 0 || static_cast<std::uint32_t>(type) >= 100) continue;
    const std::uint64_t succeeded = count_of(stats.entities_decoded_by_type, type);
    const std::uint64_t failed = count_of(stats.entities_decoded_by_type, failure_key(type));
    // The rate is successes over dispatched. Objects without a decoder are dispatched but counted
    // in neither column, so the rate can be below 100% with zero failures.
    std::fprintf(stderr, "  type=%3u dispatched=%5zu succeeded=%5zu failed=%5zu rate=%.0f%%\n",
                 static_cast<unsigned>(type), static_cast<std::size_t>(dispatched),
                 static_cast<std::size_t>(succeeded), static_cast<std::size_t>(failed),
                 static_cast<double>(succeeded) * 100.0 / static_cast<double>(dispatched));
  }
}

}  // namespace dwg
