#pragma once

#include <cstdint>

namespace dwg {

class DwgParser;
struct DwgClass;
struct DwgSections;
struct ParseContext;

// The class of a class-based type; null for a fixed type or a class the
// classes section does not declare.
const DwgClass* find_class(const DwgSections& sections, std::int32_t type);

// True for the objects the loop reads as entities: of a fixed entity type,
// or of a class declared as an entity class.
bool is_graphic_object(const DwgSections& sections, std::int32_t type);

// How far a type lookup goes for an object that the loop has not recorded
// and that does not frame at its mapped offset.
enum class TypeRecovery : std::uint8_t {
  candidates_only,  // the handle's other candidate offsets
  byte_scan,        // those, then the byte-scan index, built over the whole
                    // object data on its first use
};

// The type code of the object with this handle: the type the loop recorded,
// else that of the object framed at its mapped offset, else that of the
// object found again; 0 when none.
std::int32_t find_object_type(DwgParser& parser, const ParseContext& context, std::uint64_t handle,
                              TypeRecovery recovery);

// find_object_type with a byte scan, for the block references of entities.
std::int32_t peek_object_type(DwgParser& parser, const ParseContext& context, std::uint64_t handle);

// find_object_type without a byte scan, each result kept in the context for
// the rest of the conversion: annotation lookups feed diagnostics only and
// must not cost a pass over the object data.
std::int32_t annotation_object_type(DwgParser& parser, ParseContext& context, std::uint64_t handle);

}  // namespace dwg
