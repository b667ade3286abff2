/*
 * Tests that LAYER records decoded by parse_record reach the scene graph with the state flags,
 * colour, lineweight and linetype that each version's encoding implies. layer_image builds one
 * record per version, and Parsed seeds the linetype handle map so the linetype named in the handle
 * stream resolves to kLinetypeIndex. Each test then checks the graph's layers and the tables'
 * layer-handle map. A rejected name or truncated data must leave both empty, and reading the same
 * layer twice must update the layer already stored instead of adding one.
 */
#include <gtest/gtest.h>

#include <string>

#include "cad/color.h"
#include "cad/scene_graph.h"
#include "dwg/bits/code_page.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/table_records.h"
#include "tests/support/record_image.h"

namespace {

using dwg::DwgVersion;
using testsupport::palette;
using testsupport::ParsedRecords;
using testsupport::RecordImage;

// The handle every layer record is written under; after a successful parse, layer_handles must map
// it to the new layer's index 0.
constexpr std::uint64_t kLayerHandle = 0x40;
// The handle stream names this linetype, and Parsed maps it to kLinetypeIndex, so every decoded
// layer must report linetype_index 3.
constexpr std::uint64_t kLinetypeHandle = 0x14;
constexpr std::int32_t kLinetypeIndex = 3;

// A LAYER with the state word `flags` (R14: its low four bits as single
// bits), colour `index` and, from R2004 on, the colour value `rgb`; its
// handle stream names the linetype.
RecordImage layer_image(DwgVersion version, const std::string& name, std::uint16_t flags,
                        std::int16_t index, std::uint32_t rgb = 0) {
  RecordImage image(version, dwg::kTypeLayer, kLayerHandle);
  image.write_entry(name);
  // R14 has no state word. It gets four single bits taken from flags low to high (1, 2, 4, 8), so
  // any higher bits of flags are not written for R14.
  if (version == DwgVersion::r14) {
    for (const std::uint16_t bit : {1, 2, 4, 8}) image.main().write_b((flags & bit) != 0);
  } else {
    image.main().write_bs(flags);
  }
  image.main().write_cmc(static_cast<std::uint8_t>(version), index, rgb);
  image.handles().write_handle(4, 0x2);  // owner: the layer table
  // Parsed looks this linetype handle up in linetype_handles.
  image.handles().write_handle(5, kLinetypeHandle);
  return image;
}

// Records decoded where the linetype handle is known.
struct Parsed : ParsedRecords {
  // Without this entry the layer's linetype handle would not be in the map, and the linetype_index
  // expectation could not hold.
  Parsed() { tables.linetype_handles[kLinetypeHandle] = kLinetypeIndex; }
};

// One expected decode, with the inputs first and then the layer fields they must produce; a color
// of -1 means the layer has no colour.
struct LayerCase {
  const char* label;
  DwgVersion version;
  std::uint16_t flags;
  std::int16_t index;
  std::uint32_t rgb;
  std::int32_t color;
  bool frozen, off, locked, plotted;
  float lineweight;
};

// The rgb cases show the reordering: 0xC2FF8000 is expected as 0xFF0080FF, so the low three bytes
// are reversed and 0xFF is placed on top. Without the 0xC2 method byte, or with 0xC1, the layer
// has no colour, and index 256 before R2004 gives none as well.
TEST(LayerRecords, StateAndColourFollowTheVersion) {
  const LayerCase cases[] = {
      {"r14 frozen and off", DwgVersion::r14, 0x3, 7, 0, palette(7), true, true, false, true, 0.0f},
      {"r14 locked", DwgVersion::r14, 0x8, 1, 0, palette(1), false, false, true, true, 0.0f},
      {"r2000 index colour, lineweight 0.35", DwgVersion::r2000, 0x130, 80, 0, palette(80), false,
       false, false, true, 0.35f},
      {"r2000 default lineweight, not plotted", DwgVersion::r2000, 0x3E8, 7, 0, palette(7), false,
       false, true, false, 0.0f},
      {"r2000 colour 256 has none", DwgVersion::r2000, 0x10, 256, 0, -1, false, false, false, true,
       0.0f},
      {"r2004 index method", DwgVersion::r2004, 0x11, 0, 0xC3000005, palette(5), true, false, false,
       true, 0.0f},
      {"r2004 rgb method", DwgVersion::r2004, 0x12, 0, 0xC2FF8000,
       static_cast<std::int32_t>(0xFF0080FF), false, true, false, true, 0.0f},
      {"r2004 rgb without method has none", DwgVersion::r2004, 0x10, 0, 0x00FF8000, -1, false,
       false, false, true, 0.0f},
      {"r2004 by layer has none", DwgVersion::r2004, 0x10, 0, 0xC1000000, -1, false, false, false,
       true, 0.0f},
      {"r2018 rgb method", DwgVersion::r2018, 0x170, 0, 0xC21192EE,
       static_cast<std::int32_t>(0xFFEE9211), false, false, false, true, 0.5f},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.label);
    RecordImage image = layer_image(c.version, "Layer_A", c.flags, c.index, c.rgb);
    Parsed parsed;
    parse_record(image, parsed);
    // Index 0 means the first layer was added; ASSERT stops before layers()[0] is read after a
    // failed parse.
    ASSERT_EQ(parsed.index, 0);
    const cad::Layer& layer = parsed.graph.layers()[0];
    EXPECT_EQ(layer.name, "Layer_A");
    EXPECT_EQ(layer.color, c.color);
    EXPECT_EQ(layer.frozen, c.frozen);
    EXPECT_EQ(layer.off, c.off);
    EXPECT_EQ(layer.locked, c.locked);
    EXPECT_EQ(layer.plotted, c.plotted);
    EXPECT_FLOAT_EQ(layer.lineweight, c.lineweight);
    EXPECT_EQ(layer.linetype_index, kLinetypeIndex);
    EXPECT_EQ(parsed.tables.layer_handles.at(kLayerHandle), 0);
  }
}

// Each bad name, and the one cut image, must give index -1 with no layer and no handle entry, in
// all three versions.
TEST(LayerRecords, BadNamesAndTruncatedDataAddNothing) {
  const struct {
    const char* label;
    std::string name;
    std::uint64_t cut_bits;
  } cases[] = {
      {"empty", "", 0},
      {"tab", "a\tb", 0},
      {"delete", "a\x7F", 0},
      {"a byte the code page cannot map", "a\xFB", 0},
      {"256 bytes", std::string(256, 'x'), 0},
      {"colour cut off", "Layer_A", 20},
  };
  // A Hebrew drawing: 0xFB has no character there.
  const dwg::CodePageGuard hebrew(dwg::kHebrewCodePage);
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2004}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      // The flags and the index-method colour are valid, so only the name or the cut can cause the
      // rejection.
      RecordImage image = layer_image(version, c.name, 0x10, 0, 0xC3000007);
      Parsed parsed;
      parse_record(image, parsed, c.cut_bits);
      EXPECT_EQ(parsed.index, -1);
      EXPECT_TRUE(parsed.graph.layers().empty());
      EXPECT_TRUE(parsed.tables.layer_handles.empty());
    }
  }
}

TEST(LayerRecords, ALayerReadAgainIsRefreshedInPlace) {
  Parsed parsed;
  RecordImage first = layer_image(DwgVersion::r2000, "Layer_A", 0x10, 1);
  parse_record(first, parsed);
  // Same name and handle, but the flags go from 0x10 to 0x11 and the colour from 1 to 2. Expecting
  // one layer that is frozen with palette(2) shows the later read replaces the earlier values.
  RecordImage again = layer_image(DwgVersion::r2000, "Layer_A", 0x11, 2);
  parse_record(again, parsed);
  ASSERT_EQ(parsed.index, 0);
  ASSERT_EQ(parsed.graph.layers().size(), 1u);
  EXPECT_EQ(parsed.graph.layers()[0].color, palette(2));
  EXPECT_TRUE(parsed.graph.layers()[0].frozen);
}

}  // namespace
