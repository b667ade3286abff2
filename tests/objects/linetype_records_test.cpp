/*
 * Tests LTYPE table records decoded by parse_record, using linetype_image to write the name, the
 * description, the pattern fields, the dashes and the text area. The tests cover five versions
 * with and without a text-drawing dash, the limits on the dash list, and truncation. A successful
 * parse adds linetype 0 and maps the record's handle to it in linetype_handles; a failed one must
 * add neither.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/table_records.h"
#include "tests/support/record_image.h"

namespace {

using dwg::DwgVersion;
using testsupport::ParsedRecords;
using testsupport::RecordImage;

// After a successful parse, linetype_handles must map this handle to index 0.
constexpr std::uint64_t kLinetypeRecordHandle = 0x30;

// An LTYPE with these dashes; `text_dash` marks the first dash as drawing
// text, which from R2007 on brings the text area.
RecordImage linetype_image(DwgVersion version, const std::vector<double>& dashes,
                           bool text_dash = false) {
  RecordImage image(version, dwg::kTypeLinetype, kLinetypeRecordHandle);
  image.write_entry("DASHED");
  image.write_text("Dashed __ __");
  image.main().write_bd(15.0);  // pattern length
  image.main().write_rc('A');   // alignment
  // The dash count is written as a raw byte, so a builder list longer than 255 would wrap; the
  // limits test uses 40.
  image.main().write_rc(static_cast<std::uint8_t>(dashes.size()));
  // Each dash is its length followed by six fixed fields. Only the last one changes: 0x2 on the
  // first dash when text_dash is set.
  for (std::size_t i = 0; i < dashes.size(); ++i) {
    image.main().write_bd(dashes[i]);
    image.main().write_bs(0);
    image.main().write_rd(0.0);
    image.main().write_rd(0.0);
    image.main().write_bd(1.0);
    image.main().write_bd(0.0);
    image.main().write_bs(text_dash && i == 0 ? 0x2 : 0);
  }
  // Before R2007 the text area is always written; from R2007 on it is written only when a dash
  // draws text.
  const bool area = version < DwgVersion::r2007 || text_dash;
  // The text area is 256 bytes before R2007 and 512 bytes from R2007 on.
  const unsigned area_bytes = version < DwgVersion::r2007 ? 256 : 512;
  for (unsigned i = 0; area && i < area_bytes; ++i) image.main().write_rc(0);
  image.handles().write_handle(4, 0x5);
  return image;
}

TEST(LinetypeRecords, NameDescriptionAndDashesInEveryVersion) {
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2004,
                                   DwgVersion::r2010, DwgVersion::r2018}) {
    for (const bool text_dash : {false, true}) {
      // The trace encodes version * 10 + text_dash, so each of the ten runs has its own label.
      SCOPED_TRACE(static_cast<int>(version) * 10 + text_dash);
      RecordImage image = linetype_image(version, {12.0, -3.0}, text_dash);
      ParsedRecords parsed;
      parse_record(image, parsed);
      ASSERT_EQ(parsed.index, 0);
      const cad::Linetype& linetype = parsed.graph.linetypes()[0];
      EXPECT_EQ(linetype.name, "DASHED");
      EXPECT_EQ(linetype.description, "Dashed __ __");
      // Dashes are stored as floats, so the doubles 12.0 and -3.0 compare as floats.
      EXPECT_EQ(linetype.dashes, (std::vector<float>{12.0f, -3.0f}));
      EXPECT_EQ(parsed.tables.linetype_handles.at(kLinetypeRecordHandle), 0);
    }
  }
}

// Forty dashes keep only the first 32, and a single NaN empties the whole list. In each case the
// record itself still parses (index 0).
TEST(LinetypeRecords, DashListLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* label;
    std::vector<double> dashes;
    std::size_t kept;
  } cases[] = {
      {"40 dashes keep 32", std::vector<double>(40, 0.5), 32},
      {"a NaN empties the list", {1.0, nan, 2.0}, 0},
      {"no dashes", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RecordImage image = linetype_image(DwgVersion::r2000, c.dashes);
    ParsedRecords parsed;
    parse_record(image, parsed);
    ASSERT_EQ(parsed.index, 0);
    EXPECT_EQ(parsed.graph.linetypes()[0].dashes.size(), c.kept);
  }
}

TEST(LinetypeRecords, TruncatedDataAddsNothing) {
  // Before R2007 a cut into the text area; from R2007 on, where the string
  // stream follows the main data, one into the first dash.
  const std::pair<DwgVersion, std::uint64_t> cases[] = {{DwgVersion::r2000, 12},
                                                        {DwgVersion::r2018, 260}};
  // Each cut must fail the whole record, leaving no linetype and no handle entry.
  for (const auto& [version, cut] : cases) {
    SCOPED_TRACE(static_cast<int>(version));
    RecordImage image = linetype_image(version, {12.0, -3.0});
    ParsedRecords parsed;
    parse_record(image, parsed, cut);
    EXPECT_EQ(parsed.index, -1);
    EXPECT_TRUE(parsed.graph.linetypes().empty());
    EXPECT_TRUE(parsed.tables.linetype_handles.empty());
  }
}

}  // namespace
