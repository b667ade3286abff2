// Table records of the sample drawings against the authoring program's DXF
// export of the same drawings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cad/color.h"
#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/samples.h"
#include "tests/support/truth.h"
#include "tests/support/truth_drawing.h"

namespace {

using testsupport::Truth;

using Loaded = testsupport::TruthDrawing;
using testsupport::comparable_name;
using testsupport::for_each_converted;
using testsupport::rgba;

// The palette colour of the index (negative for an off layer in DXF); the
// RGB colour of a true-colour layer, which R2000 and R14 do not store.
std::int32_t expected_color(const Loaded& loaded, const testsupport::TruthLayer& layer) {
  // The R2004 test comes first, so a true-colour layer of an R2000 or R14 copy falls through to
  // its palette index instead of expecting an RGB that copy cannot hold.
  if (layer.true_color && loaded.parser.features.from_r2004) return rgba(*layer.true_color);
  // std::abs removes the sign DXF puts on an off layer's index, so -5 and 5 both expect palette
  // colour 5; the off state itself is compared through the layer's own flag in the test.
  return static_cast<std::int32_t>(cad::aci_to_rgba(std::abs(layer.color)));
}

// The DXF export adds records the DWG does not hold (a Defpoints layer to
// drawings with dimensions, a "0 @ 1" layer to the Leader drawing), under
// handles the DWG has no object of that type for.
bool made_by_export(const Loaded& loaded, std::uint64_t handle, std::int32_t type) {
  // A truth handle with no entry in the parser's handle offsets counts as made by the export.
  const auto& offsets = loaded.parser.sections.handle_offsets;
  const auto found = offsets.find(handle);
  if (found == offsets.end()) return true;
  const auto& data = loaded.parser.sections.object_data;
  // A handle that is present still counts as export-made when its object is not of the asked type,
  // that is, when the export reused a handle the DWG gives to an object of another kind.
  return loaded.parser.locator->object_type(
             data.data(), data.size(), loaded.parser.features.from_r2010, found->second) != type;
}

// The name goes through comparable_name first, so the truth's spelling is matched the way this
// drawing's graph stores it; a negative index from find_layer means no such layer and yields null.
const cad::Layer* find_layer(const Loaded& loaded, const std::string& name) {
  const std::int32_t index = loaded.graph.find_layer(comparable_name(loaded, name));
  return index < 0 ? nullptr : &loaded.graph.layers()[static_cast<std::size_t>(index)];
}

// A negative or out-of-range index gives "(none)", so a wrong index shows up as a readable
// mismatch instead of a read past the linetype table.
std::string linetype_name(const Loaded& loaded, std::int32_t index) {
  const auto& linetypes = loaded.graph.linetypes();
  if (index < 0 || static_cast<std::size_t>(index) >= linetypes.size()) return "(none)";
  return linetypes[static_cast<std::size_t>(index)].name;
}

// Each truth layer must exist unless the export made it, and must match colour, linetype and
// states; from R2000 on, it must also match the plot flag and lineweight.
TEST(TruthTables, LayersHaveTheirNamesColoursAndStates) {
  REQUIRE_SAMPLES();
  for_each_converted([](const Loaded& loaded) {
    for (const auto& expected : loaded.truth.layers()) {
      SCOPED_TRACE(expected.name);
      const cad::Layer* layer = find_layer(loaded, expected.name);
      // A missing layer is skipped only when made_by_export confirms the DWG has no layer under
      // that handle; any other missing layer fails the ASSERT below.
      if (layer == nullptr && made_by_export(loaded, expected.handle, dwg::kTypeLayer)) continue;
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(layer->color, expected_color(loaded, expected));
      EXPECT_EQ(linetype_name(loaded, layer->linetype_index),
                comparable_name(loaded, expected.linetype));
      EXPECT_EQ(layer->off, expected.off);
      EXPECT_EQ(layer->frozen, expected.frozen);
      EXPECT_EQ(layer->locked, expected.locked);
      // R14 stores neither the plot flag nor a lineweight.
      if (loaded.is_r14()) continue;
      EXPECT_EQ(layer->plotted, expected.plot);
      // Positive truth values are hundredths of a millimetre (25 becomes 0.25f); zero and negative
      // values are expected as 0.
      const float lineweight = expected.lineweight > 0 ? expected.lineweight / 100.0f : 0.0f;
      EXPECT_FLOAT_EQ(layer->lineweight, lineweight);
    }
  });
}

// Each truth linetype must be found by its comparable name unless the export made it, and must
// have the same description and the same dash lengths within 1e-6.
TEST(TruthTables, LinetypesHaveTheirDescriptionsAndDashes) {
  REQUIRE_SAMPLES();
  for_each_converted([](const Loaded& loaded) {
    for (const auto& expected : loaded.truth.linetypes()) {
      SCOPED_TRACE(expected.name);
      const std::int32_t index = loaded.graph.find_linetype(comparable_name(loaded, expected.name));
      if (index < 0 && made_by_export(loaded, expected.handle, dwg::kTypeLinetype)) continue;
      ASSERT_GE(index, 0);
      const cad::Linetype& linetype = loaded.graph.linetypes()[static_cast<std::size_t>(index)];
      EXPECT_EQ(linetype.description, expected.description);
      // The count is asserted rather than expected, so the indexed loop below never runs past the
      // graph's dash list.
      ASSERT_EQ(linetype.dashes.size(), expected.dashes.size());
      for (std::size_t i = 0; i < expected.dashes.size(); ++i) {
        EXPECT_NEAR(linetype.dashes[i], expected.dashes[i], 1e-6) << i;
      }
    }
  });
}

// The record a table-record handle maps to; null when it maps none.
template <typename Record>
const Record* by_handle(const dwg::HandleIndexMap& handles, const std::vector<Record>& records,
                        std::uint64_t handle) {
  // Text styles and dimension styles both go through here, each with its own handle map, into the
  // one text_styles list.
  const auto found = handles.find(handle);
  // A negative index in the map also means no record.
  if (found == handles.end() || found->second < 0) return nullptr;
  const auto index = static_cast<std::size_t>(found->second);
  // An index past the end yields null too, so the caller's ASSERT reports it instead of reading
  // out of range.
  return index < records.size() ? &records[index] : nullptr;
}

// Text styles are matched by handle through the parser's text-style map, not by name, so the name
// is itself one of the compared values.
TEST(TruthTables, TextStylesHaveTheirFontFilesAndSizes) {
  REQUIRE_SAMPLES();
  for_each_converted([](const Loaded& loaded) {
    for (const auto& expected : loaded.truth.styles()) {
      SCOPED_TRACE(expected.name);
      const cad::TextStyle* style = by_handle(loaded.parser.tables.text_style_handles,
                                              loaded.graph.text_styles(), expected.handle);
      ASSERT_NE(style, nullptr);
      EXPECT_EQ(style->name, comparable_name(loaded, expected.name));
      EXPECT_EQ(style->font_file, expected.font);
      EXPECT_EQ(style->big_font_file, expected.bigfont);
      EXPECT_FLOAT_EQ(style->fixed_height, static_cast<float>(expected.height));
      EXPECT_FLOAT_EQ(style->width_factor, static_cast<float>(expected.width));
      EXPECT_EQ(style->style_flags, expected.flags);
      EXPECT_FALSE(style->is_dimension_style);
    }
  });
}

// Layout names are compared exactly, without comparable_name, and the first layout with that name
// wins.
const cad::Layout* find_layout(const Loaded& loaded, const std::string& name) {
  for (const cad::Layout& layout : loaded.graph.layouts()) {
    if (layout.name == name) return &layout;
  }
  return nullptr;
}

// Names come from the parser's block header names, not from the graph; a handle it lacks gives
// "(none)".
std::string block_record_name(const Loaded& loaded, std::uint64_t handle) {
  const auto& names = loaded.parser.sections.block_header_names;
  const auto found = names.find(handle);
  return found == names.end() ? "(none)" : found->second;
}

// DXF numbers the paper-space blocks of all but the active layout
// (*Paper_Space0, ...); the DWG names each of them *Paper_Space.
std::string dwg_block_name(const std::string& name) {
  static const std::string kPaperSpace = "*Paper_Space";
  // rfind from position 0 only matches at the start, so this is a prefix test; a name like
  // *Model_Space returns unchanged.
  if (name.rfind(kPaperSpace, 0) != 0) return name;
  // "*Paper_Space0" leaves "0", which is all digits, so it maps to "*Paper_Space"; a bare
  // "*Paper_Space" leaves an empty tail, which also counts as numbered; "*Paper_SpaceX" keeps its
  // name.
  const bool numbered =
      name.find_first_not_of("0123456789", kPaperSpace.size()) == std::string::npos;
  return numbered ? kPaperSpace : name;
}

TEST(TruthTables, LayoutsHaveTheirNamesAndBlockRecords) {
  REQUIRE_SAMPLES();
  for_each_converted([](const Loaded& loaded) {
    for (const auto& expected : loaded.truth.layouts()) {
      SCOPED_TRACE(expected.name);
      const cad::Layout* layout = find_layout(loaded, expected.name);
      ASSERT_NE(layout, nullptr);
      EXPECT_EQ(layout->is_model_layout, expected.is_model);
      // R14 block records have other handles than the R2000 copy's truth.
      if (!loaded.is_r14()) {
        EXPECT_EQ(layout->handle, expected.handle);
        EXPECT_EQ(layout->block_record_handle, expected.block_record);
      }
      // The block record name is still checked for R14, by name rather than handle, with the DXF's
      // numbered paper-space name turned back into the DWG one.
      EXPECT_EQ(block_record_name(loaded, layout->block_record_handle),
                comparable_name(loaded, dwg_block_name(expected.block)));
    }
  });
}

TEST(TruthTables, DimensionStylesHaveTheirNames) {
  REQUIRE_SAMPLES();
  for_each_converted([](const Loaded& loaded) {
    for (const auto& expected : loaded.truth.dimstyles()) {
      SCOPED_TRACE(expected.name);
      // Dimension styles live in the same text_styles list but are reached through the
      // dimension-style handle map, and must carry the dimension-style mark.
      const cad::TextStyle* style = by_handle(loaded.parser.tables.dim_style_handles,
                                              loaded.graph.text_styles(), expected.handle);
      ASSERT_NE(style, nullptr);
      EXPECT_EQ(style->name, comparable_name(loaded, expected.name));
      EXPECT_TRUE(style->is_dimension_style);
    }
  });
}

}  // namespace
