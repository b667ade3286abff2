/*
 * Checks that VPORT table records built with RecordImage and passed through parse_record become a
 * cad::Viewport. vport_image writes the view size, centre, target, direction, twist and further
 * view values, then version-gated fields and the frame corners. Next come write_settings' grid,
 * snap and UCS block and a handle. parse_record's third argument cuts bits off the end of the
 * record. The tests check the stored and derived values across versions, the rejection of a zero
 * or huge height and of cut-off settings, and that an empty name becomes "*Active".
 */
#include <gtest/gtest.h>

#include <string>

#include "dwg/bits/object_type_codes.h"
#include "tests/support/record_image.h"

namespace {

using dwg::DwgVersion;
using testsupport::ParsedRecords;
using testsupport::RecordImage;

// Writes a point as two raw doubles, x then y.
void write_2rd(testsupport::BitWriter& w, double x, double y) {
  w.write_rd(x);
  w.write_rd(y);
}

// Grid, snap and UCS settings.
void write_settings(testsupport::BitWriter& main, DwgVersion version) {
  // These values are never asserted, but the parser must read through them for the record to be
  // kept. Cutting 200 bits into them rejects it.
  main.write_b(false);
  main.write_bs(1000);
  main.write_b(true);
  main.write_bits(3, 2);
  main.write_b(false);
  write_2rd(main, 10.0, 10.0);
  main.write_b(false);
  main.write_b(false);
  main.write_bs(0);
  main.write_bd(0.0);
  write_2rd(main, 0.0, 0.0);
  write_2rd(main, 10.0, 10.0);
  // R14 ends after the grid and snap points; R2000 adds the UCS values, and R2007 adds two more
  // BS.
  if (version < DwgVersion::r2000) return;
  main.write_b(false);
  main.write_b(true);
  for (const double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0}) main.write_bd(v);
  main.write_bs(0);
  if (version >= DwgVersion::r2007) {
    main.write_bs(0);
    main.write_bs(5);
  }
}

// The VPORT table record with a view of this height, 300 wide, centred at
// (50, 20), on the screen's upper half.
RecordImage vport_image(DwgVersion version, const std::string& name, double height) {
  RecordImage image(version, dwg::kTypeVport, 0x94);
  testsupport::BitWriter& main = image.main();
  image.write_entry(name);
  // Height then width: 300 / 100 gives the expected view_ratio of 3.
  main.write_bd(height);
  main.write_bd(300.0);
  write_2rd(main, 50.0, 20.0);
  main.write_3bd(1.0, 2.0, 3.0);  // target
  main.write_3bd(0.0, 0.0, 1.0);
  main.write_bd(0.5);  // twist
  for (const double v : {50.0, 0.0, 0.0}) main.write_bd(v);
  main.write_bits(0, 4);
  // Extra byte from R2000; R2007 adds a further group whose colour is written with the version as
  // its first argument.
  if (version >= DwgVersion::r2000) main.write_rc(0);
  if (version >= DwgVersion::r2007) {
    main.write_b(true);
    main.write_rc(1);
    main.write_bd(0.0);
    main.write_bd(0.0);
    main.write_cmc(static_cast<std::uint8_t>(version), 0, 0xC3000007);
  }
  // Frame corners (0, 0.5) and (1, 1) give the expected frame_center.y of (0.5 + 1) / 2 = 0.75 and
  // a frame_height of 1 - 0.5 = 0.5.
  write_2rd(main, 0.0, 0.5);
  write_2rd(main, 1.0, 1.0);
  write_settings(main, version);
  image.handles().write_handle(4, 0x8);
  return image;
}

TEST(VportRecords, TheActiveViewInEveryVersion) {
  for (const DwgVersion version :
       {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2004, DwgVersion::r2018}) {
    SCOPED_TRACE(static_cast<int>(version));
    RecordImage image = vport_image(version, "*Active", 100.0);
    ParsedRecords parsed;
    testsupport::parse_record(image, parsed);
    ASSERT_EQ(parsed.index, 0);
    const cad::Viewport& viewport = parsed.graph.viewports()[0];
    EXPECT_EQ(viewport.name, "*Active");
    EXPECT_FLOAT_EQ(viewport.height, 100.0f);
    EXPECT_FLOAT_EQ(viewport.width, 300.0f);
    EXPECT_FLOAT_EQ(viewport.view_ratio, 3.0f);
    EXPECT_FLOAT_EQ(viewport.center.x, 50.0f);
    EXPECT_FLOAT_EQ(viewport.view_target.z, 3.0f);
    EXPECT_FLOAT_EQ(viewport.twist_angle, 0.5f);
    EXPECT_FLOAT_EQ(viewport.frame_center.y, 0.75f);
    EXPECT_FLOAT_EQ(viewport.frame_height, 0.5f);
    // A VPORT table record is not marked as a viewport entity.
    EXPECT_FALSE(viewport.is_entity);
  }
}

TEST(VportRecords, ImplausibleViewsAndTruncatedDataAddNothing) {
  const struct {
    const char* label;
    double height;
    std::uint64_t cut_bits;
  } cases[] = {{"height 0", 0.0, 0}, {"height 2e9", 2e9, 0}, {"snap settings cut off", 100.0, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RecordImage image = vport_image(DwgVersion::r2000, "*Active", c.height);
    ParsedRecords parsed;
    testsupport::parse_record(image, parsed, c.cut_bits);
    EXPECT_EQ(parsed.index, -1);
    EXPECT_TRUE(parsed.graph.viewports().empty());
  }
}

TEST(VportRecords, AnEmptyNameIsTheActiveView) {
  RecordImage image = vport_image(DwgVersion::r2000, "", 100.0);
  ParsedRecords parsed;
  testsupport::parse_record(image, parsed);
  ASSERT_EQ(parsed.index, 0);
  // The parser names a record with an empty name "*Active".
  EXPECT_EQ(parsed.graph.viewports()[0].name, "*Active");
}

}  // namespace
