/*
 * Builds a table of fixed object type codes at compile time from the DWG_OBJECT_TYPES list,
 * indexed by code, and answers every lookup through kind_of. kind_of maps a code outside the
 * table, or one without a row, to none. The static_assert keeps the list ascending and below
 * kFirstClassType, so each row index is in range and no row overwrites another.
 */
#include "dwg/bits/object_type_table.h"

#include <array>

#include "dwg/bits/object_type_codes.h"

namespace dwg {

namespace {

// Each code has one row, and the rows ascend.
constexpr bool codes_ascend() {
#define DWG_TYPE_CODE(code, ...) code,
  constexpr std::int32_t codes[] = {DWG_OBJECT_TYPES(DWG_TYPE_CODE)};
#undef DWG_TYPE_CODE
  std::int32_t previous = 0;
  for (const std::int32_t code : codes) {
    // Starting from 0 also rejects a zero or negative code, and the upper check keeps every code a
    // valid index into kRows.
    if (code <= previous || code >= kFirstClassType) return false;
    previous = code;
  }
  return true;
}
static_assert(codes_ascend());

// Indexed by code.
constexpr auto kRows = [] {
  std::array<ObjectTypeInfo, kFirstClassType> rows{};
#define DWG_TYPE_ROW(code, constant, name, kind, ...) rows[code] = {name, TypeKind::kind};
  DWG_OBJECT_TYPES(DWG_TYPE_ROW)
#undef DWG_TYPE_ROW
  return rows;
}();

TypeKind kind_of(std::int32_t code) {
  // The range test comes before indexing, so a negative or too-large code yields none without
  // reading kRows.
  return code >= 0 && code < kFirstClassType ? kRows[code].kind : TypeKind::none;
}

}  // namespace

const ObjectTypeInfo* find_object_type_info(std::int32_t code) {
  return kind_of(code) != TypeKind::none ? &kRows[code] : nullptr;
}

bool is_fixed_type(std::int32_t code) {
  return kind_of(code) != TypeKind::none;
}

bool is_graphic_type(std::int32_t code) {
  const TypeKind kind = kind_of(code);
  return kind == TypeKind::entity || kind == TypeKind::unconverted_entity;
}

bool is_table_record_type(std::int32_t code) {
  return kind_of(code) == TypeKind::table_record;
}

}  // namespace dwg
