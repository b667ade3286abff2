#include "dwg/bits/object_type_table.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectTypeTable, LooksUpNamesAndCategories) {
  struct Case {
    std::int32_t code;
    const char* name;  // null: no row
    bool graphic;
  };
  const Case cases[] = {
      {1, "TEXT", true},       {2, "ATTRIB", false},       {6, "SEQEND", false},
      {11, "VERTEX_3D", true}, {15, "POLYLINE_2D", false}, {19, "LINE", true},
      {28, "3DFACE", true},    {33, "SHAPE", true},        {51, "LAYER", false},
      {65, "VPORT", false},    {77, "LWPOLYLINE", true},   {78, "HATCH", true},
      {82, "LAYOUT", false},   {39, nullptr, false},       {0, nullptr, false},
      {63, nullptr, false},    {83, nullptr, false},       {500, nullptr, false},
      {-1, nullptr, false},
  };
  for (const Case& c : cases) {
    const dwg::ObjectTypeInfo* info = dwg::find_object_type_info(c.code);
    if (c.name == nullptr) {
      EXPECT_EQ(info, nullptr) << c.code;
    } else {
      ASSERT_NE(info, nullptr) << c.code;
      EXPECT_STREQ(info->name, c.name) << c.code;
      EXPECT_EQ(info->code, c.code);
    }
    EXPECT_EQ(dwg::is_graphic_type(c.code), c.graphic) << c.code;
  }
}

TEST(ObjectTypeTable, CodesAreUniqueAndAscending) {
  std::int32_t previous = 0;
  for (const dwg::ObjectTypeInfo& info : dwg::object_type_table) {
    EXPECT_GT(info.code, previous) << info.name;
    EXPECT_LE(info.category, 4) << info.name;
    previous = info.code;
  }
}

}  // namespace
