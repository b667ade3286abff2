#include <gtest/gtest.h>

#include "tests/support/record_image.h"

namespace {

// Block, UCS, view, application and viewport-entity records carry nothing
// the drawing keeps, however layer-like their data.
TEST(TableRecords, OtherTableTypesAddNothing) {
  for (const std::int32_t type : {62, 64, 66, 67, 68}) {
    SCOPED_TRACE(type);
    testsupport::RecordImage image(dwg::DwgVersion::r2000, type);
    image.write_entry("Layer_A");
    image.main().write_bs(0x10);
    image.main().write_cmc(2, 7);
    testsupport::ParsedRecords parsed;
    testsupport::parse_record(image, parsed);
    EXPECT_EQ(parsed.index, -1);
    EXPECT_TRUE(parsed.graph.layers().empty());
    EXPECT_TRUE(parsed.graph.linetypes().empty());
    EXPECT_TRUE(parsed.graph.text_styles().empty());
    EXPECT_TRUE(parsed.graph.viewports().empty());
    EXPECT_TRUE(parsed.tables.layer_handles.empty());
  }
}

}  // namespace
