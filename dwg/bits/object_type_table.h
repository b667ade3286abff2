#pragma once

#include <cstdint>

namespace dwg {

// How the object loop reads the objects of a fixed type code; none for a
// code without a row.
enum class TypeKind : std::uint8_t { none, entity, unconverted_entity, table_record, object };

// The row of a fixed type code.
struct ObjectTypeInfo {
  const char* name = nullptr;
  TypeKind kind = TypeKind::none;
};

// The row of a code; null for a code without one.
const ObjectTypeInfo* find_object_type_info(std::int32_t code);

// True when the code has a row: the object loop reads its objects.
bool is_fixed_type(std::int32_t code);

// True for the types the object loop reads as entities.
bool is_graphic_type(std::int32_t code);

// True for the table records the table-record decoders read.
bool is_table_record_type(std::int32_t code);

}  // namespace dwg
