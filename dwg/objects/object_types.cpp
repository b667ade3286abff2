/*
 * Answers which type code an object handle has, and whether a type is read as graphic.
 * find_object_type first takes the type the object loop already recorded for the handle. Failing
 * that, it frames the object at its mapped offset with type-only checks. Failing that, it falls
 * back to the parser's recovery, either by byte scan or from the handle's candidate offsets. A
 * result of 0 means no type was found. annotation_object_type keeps each of its results in the
 * context, so any handle costs at most one lookup there.
 */
#include "dwg/objects/object_types.h"

#include "dwg/bits/object_type_table.h"
#include "dwg/objects/dwg_parser.h"

namespace dwg {

const DwgClass* find_class(const DwgSections& sections, std::int32_t type) {
  const auto& classes = sections.classes_by_number;
  if (classes.empty()) return nullptr;
  const auto found = classes.find(type);
  return found == classes.end() ? nullptr : &found->second;
}

bool is_graphic_object(const DwgSections& sections, std::int32_t type) {
  if (is_graphic_type(type)) return true;
  const DwgClass* found = find_class(sections, type);
  // A type with no declared class is not graphic unless is_graphic_type accepts it above.
  return found != nullptr && found->is_entity;
}

std::int32_t find_object_type(DwgParser& parser, const ParseContext& context, std::uint64_t handle,
                              TypeRecovery recovery) {
  const std::int32_t* known = context.counters.object_types_by_handle.find(handle);
  if (known != nullptr) return *known;
  const ByteVector& data = parser.sections.object_data;
  const bool r2010 = parser.features.from_r2010;
  PreparedObject prepared;
  // When the map does not list the handle, the recovery calls below receive this all-ones offset
  // unchanged.
  std::uint64_t offset = ~std::uint64_t{0};
  const auto mapped = parser.sections.handle_offsets.find(handle);
  if (mapped != parser.sections.handle_offsets.end()) {
    offset = mapped->second;
    if (parser.prepare_object(data.data(), data.size(), r2010, offset, prepared,
                              kTypeOnlyFraming) == FramingError::none) {
      return prepared.type;
    }
  }
  const bool found =
      recovery == TypeRecovery::byte_scan
          ? parser.recover_object_offset(handle, offset, data.data(), data.size(), r2010, prepared)
          : parser.recover_from_candidates(handle, offset, data.data(), data.size(), r2010,
                                           prepared);
  return found ? prepared.type : 0;
}

std::int32_t peek_object_type(DwgParser& parser, const ParseContext& context,
                              std::uint64_t handle) {
  return find_object_type(parser, context, handle, TypeRecovery::byte_scan);
}

std::int32_t annotation_object_type(DwgParser& parser, ParseContext& context,
                                    std::uint64_t handle) {
  const std::int32_t* known = context.counters.object_types_by_handle.find(handle);
  if (known != nullptr) return *known;
  // A failed lookup is stored as 0 as well, so a handle that was never found is not searched for
  // again.
  const auto [slot, added] = context.annotation_types.try_emplace(handle, 0);
  if (added)
    slot->second = find_object_type(parser, context, handle, TypeRecovery::candidates_only);
  return slot->second;
}

}  // namespace dwg
