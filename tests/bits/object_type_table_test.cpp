#include "dwg/bits/object_type_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// The rows are indexed by code: a code outside them must find none.
TEST(ObjectTypeTable, CodesWithoutARowFindNone) {
  for (const std::int32_t code : {std::numeric_limits<std::int32_t>::min(), -1, 0, 9, 54, 499 + 1,
                                  65535, std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(dwg::find_object_type_info(code), nullptr);
    EXPECT_FALSE(dwg::is_fixed_type(code));
    EXPECT_FALSE(dwg::is_graphic_type(code));
    EXPECT_FALSE(dwg::is_table_record_type(code));
  }
}

}  // namespace
