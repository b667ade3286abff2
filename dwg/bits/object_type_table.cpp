#include "dwg/bits/object_type_table.h"

#include <algorithm>

namespace dwg {

// A category below 2 marks a graphic type.
const std::array<ObjectTypeInfo, kObjectTypeCount> object_type_table = {{
    {1, "TEXT", 0},
    {2, "ATTRIB", 3},
    {3, "ATTDEF", 3},
    {4, "BLOCK", 3},
    {5, "ENDBLK", 3},
    {6, "SEQEND", 3},
    {7, "INSERT", 0},
    {8, "MINSERT", 0},
    {9, "PROXY_OBJECT", 4},
    {10, "VERTEX_2D", 3},
    {11, "VERTEX_3D", 1},
    {12, "VERTEX_MESH", 1},
    {13, "VERTEX_PFACE", 1},
    {14, "VERTEX_PFACE_FACE", 1},
    {15, "POLYLINE_2D", 3},
    {16, "POLYLINE_3D", 1},
    {17, "ARC", 0},
    {18, "CIRCLE", 0},
    {19, "LINE", 0},
    {20, "DIMENSION_ORDINATE", 0},
    {21, "DIMENSION_LINEAR", 0},
    {22, "DIMENSION_ALIGNED", 0},
    {23, "DIMENSION_ANG3PT", 0},
    {24, "DIMENSION_ANG2LN", 0},
    {25, "DIMENSION_RADIUS", 0},
    {26, "DIMENSION_DIAMETER", 0},
    {27, "POINT", 0},
    {28, "3DFACE", 0},
    {29, "POLYLINE_PFACE", 0},
    {30, "POLYLINE_MESH", 0},
    {31, "SOLID", 0},
    {32, "TRACE", 0},
    {33, "SHAPE", 0},
    {34, "VIEWPORT", 0},
    {35, "ELLIPSE", 0},
    {36, "SPLINE", 0},
    {40, "RAY", 0},
    {41, "XLINE", 0},
    {42, "DICTIONARY", 4},
    {43, "DICTIONARYWDFLT", 4},
    {44, "MTEXT", 0},
    {45, "LEADER", 0},
    {46, "TOLERANCE", 0},
    {47, "MLINE", 0},
    {48, "BLOCK_CONTROL", 4},
    {49, "BLOCK_HEADER", 4},
    {50, "LAYER_CONTROL", 4},
    {51, "LAYER", 2},
    {52, "STYLE_CONTROL", 4},
    {53, "STYLE", 2},
    {54, "LTYPE_CONTROL", 4},
    {55, "LTYPE", 2},
    {56, "VIEW", 4},
    {57, "UCS", 4},
    {58, "VPORT", 4},
    {59, "APPID", 4},
    {60, "DIMSTYLE", 4},
    {61, "VP_ENT_HDR", 4},
    {62, "GROUP", 4},
    {64, "MLINESTYLE", 4},
    {65, "VPORT", 2},
    {67, "ACDBSECTIONVIEWSTYLE", 4},
    {69, "DIMSTYLE", 2},
    {70, "XRECORD", 4},
    {74, "PROXY_OBJECT", 4},
    {77, "LWPOLYLINE", 0},
    {78, "HATCH", 0},
    {79, "XRECORD", 4},
    {82, "LAYOUT", 4},
}};

const ObjectTypeInfo* find_object_type_info(std::int32_t code) {
  // The rows are sorted by code.
  const auto found = std::lower_bound(
      object_type_table.begin(), object_type_table.end(), code,
      [](const ObjectTypeInfo& info, std::int32_t wanted) { return info.code < wanted; });
  return found != object_type_table.end() && found->code == code ? &*found : nullptr;
}

bool is_graphic_type(std::int32_t code) {
  const ObjectTypeInfo* info = find_object_type_info(code);
  return info != nullptr && info->category < 2;
}

}  // namespace dwg
