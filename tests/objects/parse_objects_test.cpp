#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/container/object_locator.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/object_image.h"

namespace dwg {
namespace {

using testsupport::BitWriter;
using testsupport::ObjectImage;
using testsupport::ObjectParts;

constexpr std::int32_t kSortTableClass = 500;

// Runs the object loop over a hand-built object data section.
DwgStatus run_loop(DwgParser& parser, cad::SceneGraph& graph, DwgVersion version,
                   const ObjectImage& image) {
  parser.set_version(version);
  parser.sections.object_data = image.data;
  parser.sections.handle_offsets = image.handle_offsets();
  parser.locator = std::make_unique<ObjectLocator>(version, &parser.sections);
  return parser.parse_objects(graph);
}

const cad::Diagnostic* diagnostic_of(const cad::SceneGraph& graph, const std::string& code) {
  for (const cad::Diagnostic& diagnostic : graph.diagnostics()) {
    if (diagnostic.code == code) return &diagnostic;
  }
  return nullptr;
}

struct LineCase {
  const char* name;
  DwgVersion version;
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class LineObjects : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineObjects, BecomeLineEntitiesWithTheirHandles) {
  const DwgVersion version = GetParam().version;
  ObjectImage image;
  image.add(0x20, testsupport::line_object(version, 0x20, 1.5, 2.0, -3.0, 4.25));
  image.add(0x21, testsupport::line_object(version, 0x21, 10.0, 0.0, 0.0, 10.0));
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, version, image).code, 0);

  ASSERT_EQ(graph.entities().size(), 2u);
  const cad::Entity& first = graph.entities()[0];
  EXPECT_EQ(first.handle, 0x20u);
  EXPECT_EQ(first.type_code, 19);
  ASSERT_NE(first.line(), nullptr);
  EXPECT_EQ(first.line()->start, cad::Point3f(1.5f, 2.0f, 0.0f));
  EXPECT_EQ(first.line()->end, cad::Point3f(-3.0f, 4.25f, 0.0f));
  // The owner comes from the handle stream, which R14 locates by the main-data
  // size stored in the object.
  EXPECT_EQ(first.owner_handle, testsupport::kLineOwner);
  EXPECT_EQ(graph.entities()[1].handle, 0x21u);
  EXPECT_EQ(diagnostic_of(graph, "dwg_entity_decode_failed"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, LineObjects,
                         ::testing::Values(LineCase{"R14", DwgVersion::r14},
                                           LineCase{"R2000", DwgVersion::r2000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A LINE whose prologue carries extended data and a preview before its
// common data.
ObjectParts line_with_prologue(std::uint16_t eed_size, std::uint32_t preview_size,
                               std::uint64_t handle = 0x20) {
  ObjectParts parts;
  parts.before_size.write_bs(19);
  BitWriter& data = parts.after_size;
  data.write_handle(0, handle);
  data.write_bs(eed_size);
  if (eed_size != 0) data.write_handle(5, 0x12);
  if (eed_size != 0 && eed_size <= 4) {
    for (std::uint16_t i = 0; i < eed_size; ++i) data.write_rc(0xEE);
    data.write_bs(0);
  }
  data.write_b(preview_size != 0);
  if (preview_size != 0) {
    data.write_rl(preview_size);
    for (std::uint32_t i = 0; i < preview_size && i < 16; ++i) data.write_rc(0xAB);
  }
  testsupport::write_entity_common(DwgVersion::r2000, data);
  testsupport::write_line_data(DwgVersion::r2000, data, 1.0, 3.0, 2.0, 4.0);
  parts.handles.write_handle(4, testsupport::kLineOwner);
  return parts;
}

TEST(ObjectPrologue, SkipsExtendedDataAndPreviewBytes) {
  struct Case {
    const char* name;
    std::uint16_t eed_size;
    std::uint32_t preview_size;
  };
  const Case cases[] = {
      {"extended data", 4, 0},
      {"preview", 0, 16},
      {"extended data longer than the object ends the list", 4000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectImage image;
    image.add(0x20, line_with_prologue(c.eed_size, c.preview_size));
    DwgParser parser;
    cad::SceneGraph graph;
    ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
    ASSERT_EQ(graph.entities().size(), 1u);
    ASSERT_NE(graph.entities()[0].line(), nullptr);
    EXPECT_EQ(graph.entities()[0].line()->start, cad::Point3f(1.0f, 3.0f, 0.0f));
    EXPECT_EQ(graph.entities()[0].line()->end, cad::Point3f(2.0f, 4.0f, 0.0f));
  }
}

TEST(ObjectPrologue, PreviewBeyondTheMainDataSkipsTheObject) {
  ObjectImage image;
  image.add(0x20, line_with_prologue(0, 16));
  // A second object makes the preview size smaller than the object data.
  image.add(0x21, testsupport::line_object(DwgVersion::r2000, 0x21, 0, 0, 1, 1));
  image.data.resize(image.data.size() + 4096);
  image.add(0x22, line_with_prologue(0, 4000, 0x22));
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
  ASSERT_EQ(graph.entities().size(), 2u);
  EXPECT_EQ(graph.entities()[0].handle, 0x20u);
  EXPECT_EQ(graph.entities()[1].handle, 0x21u);
  const cad::Diagnostic* failed = diagnostic_of(graph, "dwg_entity_decode_failed");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->count, 1);
}

TEST(ObjectLoop, SkipsObjectsThatDoNotFrameOrCarryAnotherHandle) {
  ObjectImage image;
  image.add(0x20, testsupport::line_object(DwgVersion::r2000, 0x20, 0, 0, 1, 1));
  // Mapped as 0x30 but carrying the handle 0x31.
  image.add(0x30, testsupport::line_object(DwgVersion::r2000, 0x31, 5, 5, 6, 6));
  image.offsets[0x40] = image.data.size() + 100;  // beyond the data
  image.offsets[0x41] = image.offsets[0x20] + 1;  // inside another object
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
  ASSERT_EQ(graph.entities().size(), 1u);
  EXPECT_EQ(graph.entities()[0].handle, 0x20u);
  EXPECT_EQ(diagnostic_of(graph, "dwg_entity_decode_failed"), nullptr);
  // The three objects that could not be read are lost, and counted.
  const cad::Diagnostic* lost = diagnostic_of(graph, "dwg_object_lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->count, 3);
  EXPECT_EQ(lost->category, "Parse gap");
}

// An LWPOLYLINE of three vertices, its own handle `handle` stored with
// `own_code`.
ObjectParts lw_polyline_object(std::uint64_t handle, std::uint8_t own_code) {
  ObjectParts parts =
      testsupport::object_start(DwgVersion::r2000, kTypeLwPolyline, handle, true, own_code);
  testsupport::write_entity_common(DwgVersion::r2000, parts.after_size);
  BitWriter& data = parts.after_size;
  data.write_bs(0);  // flags
  data.write_bl(3);
  data.write_rd(0.0);
  data.write_rd(0.0);
  for (const double v : {1.0, 2.0}) {
    data.write_dd(v, v - 1.0);
    data.write_dd(v, v - 1.0);
  }
  parts.handles.write_handle(4, testsupport::kLineOwner);
  return parts;
}

// A HATCH that announces more boundary paths than its bits hold: it fails to
// decode.
ObjectParts failing_hatch(std::uint64_t handle, std::uint8_t own_code) {
  ObjectParts parts =
      testsupport::object_start(DwgVersion::r2000, kTypeHatch, handle, true, own_code);
  testsupport::write_entity_common(DwgVersion::r2000, parts.after_size);
  BitWriter& data = parts.after_size;
  data.write_bd(0.0);  // elevation
  data.write_3bd(0.0, 0.0, 1.0);
  data.write_tv("SOLID");
  data.write_b(true);  // solid fill
  data.write_b(false);
  data.write_bl(0xFFFFFF);  // boundary paths
  parts.handles.write_handle(4, testsupport::kLineOwner);
  return parts;
}

// Each offset is read at most once, under the handle its object stores as its
// own: the other map entries that name it are lost, so a failing object
// named again and again is decoded once. An object that stores its own
// handle relatively, which would match any entry, is read under none.
TEST(ObjectLoop, ReadsEachObjectOnceUnderItsOwnAbsoluteHandle) {
  constexpr std::uint64_t kObject = 0x100;
  const struct {
    const char* name;
    ObjectParts parts;
    std::uint64_t repeats;
    std::uint64_t entities;  // besides the line
    std::uint64_t decoded;   // objects of the type handed to their decoder
    std::uint64_t lost;
  } cases[] = {
      {"LWPOLYLINE named by 1,001 entries", lw_polyline_object(kObject, 0), 1000, 1, 1, 1000},
      {"failing HATCH named by 100,001 entries", failing_hatch(kObject, 0), 100000, 1, 1, 100000},
      {"LWPOLYLINE stored as relative to any handle", lw_polyline_object(0, 0xA), 1000, 0, 0, 1001},
      {"failing HATCH stored as relative to any handle", failing_hatch(0, 0xA), 100000, 0, 0,
       100001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectImage image;
    image.add(0x20, testsupport::line_object(DwgVersion::r2000, 0x20, 0, 0, 1, 1));
    const std::uint64_t offset = image.add(kObject, c.parts);
    for (std::uint64_t k = 1; k <= c.repeats; ++k) image.offsets[kObject + k] = offset;
    image.data.resize(4 * image.offsets.size(), 0);  // room for the map's entries
    DwgParser parser;
    cad::SceneGraph graph;
    ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
    EXPECT_EQ(graph.entities().size(), 1 + c.entities);
    std::uint64_t decoded = 0;
    for (const std::int32_t t : {kTypeLwPolyline, kTypeHatch}) {
      const auto found = parser.dispatch.entities_dispatched_by_type.find(t);
      if (found != parser.dispatch.entities_dispatched_by_type.end()) decoded += found->second;
    }
    EXPECT_EQ(decoded, c.decoded);
    const cad::Diagnostic* lost = diagnostic_of(graph, "dwg_object_lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->count, c.lost);
  }
}

// A map whose objects cannot be read, or with no object at all, leaves
// nothing to convert: an error, not an empty drawing.
TEST(ObjectLoop, NoReadableObjectIsAnError) {
  ObjectImage unreadable;
  unreadable.add(0x30, testsupport::line_object(DwgVersion::r2000, 0x31, 5, 5, 6, 6));
  unreadable.offsets[0x40] = unreadable.data.size() + 100;
  ObjectImage unmapped;
  unmapped.add(0x20, testsupport::line_object(DwgVersion::r2000, 0x20, 0, 0, 1, 1));
  unmapped.offsets.clear();
  for (const ObjectImage* image : {&unreadable, &unmapped}) {
    DwgParser parser;
    cad::SceneGraph graph;
    const DwgStatus status = run_loop(parser, graph, DwgVersion::r2000, *image);
    EXPECT_EQ(status.code, 10);
    EXPECT_EQ(status.message, "No object of the drawing could be read");
    EXPECT_TRUE(graph.entities().empty());
  }
}

TEST(ObjectLoop, EmptyObjectDataIsAnError) {
  DwgParser parser;
  cad::SceneGraph graph;
  const DwgStatus status = run_loop(parser, graph, DwgVersion::r2000, ObjectImage{});
  EXPECT_EQ(status.code, 10);
  EXPECT_EQ(status.message, "No object data");
  EXPECT_TRUE(graph.diagnostics().empty());
}

TEST(ObjectLoop, CountsEntitiesThatDoNotDecode) {
  ObjectImage image;
  for (std::uint64_t handle = 0x20; handle < 0x23; ++handle) {
    ObjectParts parts = testsupport::object_start(DwgVersion::r2000, 19, handle, true);
    testsupport::write_entity_common(DwgVersion::r2000, parts.after_size);
    parts.after_size.write_b(true);  // the coordinates are missing
    image.add(handle, parts);
  }
  // Common data cut short: the entity is lost before its decoder, and counted.
  ObjectParts cut = testsupport::object_start(DwgVersion::r2000, 19, 0x23, true);
  cut.after_size.write_bb(0);
  image.add(0x23, cut);
  image.add(0x30, testsupport::line_object(DwgVersion::r2000, 0x30, 0, 0, 1, 1));
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
  // The three that reached their decoder stay as placeholders, skipped where
  // drawn; the one cut short is skipped at once.
  EXPECT_EQ(graph.entities().size(), 4u);
  EXPECT_EQ(graph.drawing_info().unread_objects, 1u);
  const cad::Diagnostic* failed = diagnostic_of(graph, "dwg_entity_decode_failed");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->count, 4);
  EXPECT_EQ(failed->category, "Parse gap");
  EXPECT_EQ(failed->message, "Some graphic DWG entities could not be decoded.");
  EXPECT_EQ(failed->version, "R2000/AC1015");
  EXPECT_EQ(failed->area, "Entity");
}

// An R2010 object of `type` and its own handle, `bytes` long, whose handle
// stream starts at bit `main_bits`.
std::vector<std::uint8_t> r2010_object(std::uint16_t type, std::uint64_t handle, std::size_t bytes,
                                       std::uint8_t main_bits) {
  BitWriter body;
  body.write_ot(type);
  body.write_handle(0, handle);
  std::vector<std::uint8_t> data = body.bytes();
  data.resize(bytes, 0);
  return testsupport::framed_object(data, {static_cast<std::uint8_t>(bytes * 8 - main_bits)});
}

// A LINE whose main data ends before its type has been read: lost, like an
// object that does not frame, and counted.
TEST(ObjectLoop, GraphicObjectsWhoseTypeCannotBeReadAreLost) {
  ObjectImage image;
  for (const auto& [handle, type, main_bits] :
       {std::tuple{0x20, 19, 8}, std::tuple{0x21, 42, 64}}) {
    image.offsets[handle] = image.data.size();
    const std::vector<std::uint8_t> object = r2010_object(type, handle, 12, main_bits);
    image.data.insert(image.data.end(), object.begin(), object.end());
  }
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2010, image).code, 0);
  const cad::Diagnostic* lost = diagnostic_of(graph, "dwg_object_lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->count, 1);
}

// Class-based entities that a dictionary owns belong to no space or block:
// nothing is drawn of them and nothing is skipped.
TEST(ObjectLoop, EntitiesADictionaryOwnsAreNoDrawingEntities) {
  constexpr std::uint64_t kDictionary = 0x50;
  const struct {
    const char* what;
    std::uint64_t owner;
    bool skipped;
  } cases[] = {
      {"owned by a dictionary", kDictionary, false},
      {"owned by a block", testsupport::kLineOwner, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectImage image;
    ObjectParts dictionary = testsupport::object_start(DwgVersion::r2000, 42, kDictionary, false);
    testsupport::write_object_common(dictionary.after_size);
    image.add(kDictionary, dictionary);
    ObjectParts entity = testsupport::object_start(DwgVersion::r2000, 500, 0x60, true);
    testsupport::write_entity_common(DwgVersion::r2000, entity.after_size);
    entity.handles.write_handle(4, c.owner);
    image.add(0x60, entity);
    DwgParser parser;
    parser.sections.classes_by_number[500] = {"LAYOUTPRINTCONFIG", true};
    cad::SceneGraph graph;
    ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
    // A class that no decoder reads is kept as a placeholder, skipped where
    // it is drawn, but it is no decode failure.
    EXPECT_EQ(graph.entities().size(), c.skipped ? 1u : 0u);
    EXPECT_EQ(diagnostic_of(graph, "dwg_entity_decode_failed"), nullptr);
    EXPECT_EQ(diagnostic_of(graph, "dwg_entity_class_not_converted") != nullptr, c.skipped);
    EXPECT_EQ(graph.drawing_info().unread_objects, 0u);
  }
}

// Entities of the fixed types that no decoder converts stay as placeholders
// in their space or block, where the writer counts them as skipped; an
// ATTDEF that a block owns is the template of its inserts' attributes and
// counts neither way.
TEST(ObjectLoop, EntitiesNoDecoderConvertsArePlaceholders) {
  constexpr std::uint8_t kOwnerStored = 0;
  constexpr std::uint8_t kPaperSpace = 1;
  constexpr std::uint8_t kModelSpace = 2;
  const struct {
    const char* what;
    std::uint16_t type;
    std::uint8_t entity_mode;
    bool kept;
  } cases[] = {
      {"region in model space", 37, kModelSpace, true},
      {"region in paper space", 37, kPaperSpace, true},
      {"3D solid in a block", 38, kOwnerStored, true},
      {"body in model space", 39, kModelSpace, true},
      {"OLE frame of old in model space", 43, kModelSpace, true},
      {"OLE frame in model space", 74, kModelSpace, true},
      {"proxy entity in model space", 498, kModelSpace, true},
      {"attribute definition in model space", 3, kModelSpace, true},
      {"attribute definition in a block", 3, kOwnerStored, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectImage image;
    ObjectParts entity = testsupport::object_start(DwgVersion::r2000, c.type, 0x60, true);
    testsupport::write_entity_common(DwgVersion::r2000, entity.after_size, c.entity_mode);
    entity.after_size.write_bs(0);  // data that nothing reads
    if (c.entity_mode == kOwnerStored) entity.handles.write_handle(4, testsupport::kLineOwner);
    image.add(0x60, entity);
    image.add(0x61, testsupport::line_object(DwgVersion::r2000, 0x61, 0, 0, 1, 1));
    DwgParser parser;
    cad::SceneGraph graph;
    ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
    ASSERT_EQ(graph.entities().size(), c.kept ? 2u : 1u);
    EXPECT_EQ(graph.entities().back().handle, 0x61u);
    if (c.kept) {
      const cad::Entity& kept = graph.entities().front();
      EXPECT_EQ(kept.handle, 0x60u);
      EXPECT_EQ(kept.type_code, c.type);
      EXPECT_EQ(kept.kind, cad::GeometryKind::placeholder);
      EXPECT_EQ(kept.space, c.entity_mode == kPaperSpace ? cad::kPaperSpace : cad::kModelSpace);
    }
    EXPECT_EQ(diagnostic_of(graph, "dwg_entity_decode_failed"), nullptr);
    EXPECT_EQ(diagnostic_of(graph, "dwg_entity_class_not_converted") != nullptr, c.kept);
    EXPECT_EQ(graph.drawing_info().unread_objects, 0u);
  }
}

// A BLOCK_HEADER named `name` whose xref flags are as given.
ObjectParts block_header(DwgVersion version, std::uint64_t handle, const std::string& name,
                         bool xref, bool overlaid, cad::Point3f base = {},
                         std::uint8_t own_code = 0) {
  ObjectParts parts = testsupport::object_start(version, 49, handle, false, own_code);
  BitWriter& data = parts.after_size;
  testsupport::write_object_common(data);
  data.write_tv(name);
  data.write_b(true);  // 64-flag
  data.write_bs(0);    // xref index
  data.write_b(false);
  data.write_b(false);
  data.write_b(true);  // has attributes
  data.write_b(xref);
  data.write_b(overlaid);
  if (version != DwgVersion::r14) data.write_b(false);  // loaded
  data.write_3bd(base.x, base.y, base.z);
  data.write_tv("");                 // xref path
  parts.handles.write_handle(4, 1);  // owner: the block control object
  parts.handles.write_handle(3, 0x60);
  return parts;
}

TEST(BlockHeaders, RecordNamesAndExternalReferences) {
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000}) {
    SCOPED_TRACE(version_display_name(version));
    ObjectImage image;
    image.add(0x1F, block_header(version, 0x1F, "*Model_Space", false, false));
    image.add(0x50, block_header(version, 0x50, "SITE", true, false));
    image.add(0x51, block_header(version, 0x51, "OVERLAY", false, true));
    DwgParser parser;
    cad::SceneGraph graph;
    ASSERT_EQ(run_loop(parser, graph, version, image).code, 0);
    const auto& names = parser.sections.block_header_names;
    EXPECT_EQ(names.at(0x1F), "*Model_Space");
    EXPECT_EQ(names.at(0x50), "SITE");
    EXPECT_EQ(names.at(0x51), "OVERLAY");
    EXPECT_EQ(parser.xref_blocks.count(0x1F), 0u);
    EXPECT_TRUE(parser.xref_blocks.at(0x50));
    EXPECT_TRUE(parser.xref_blocks.at(0x51));
  }
}

// An LWPOLYLINE of 5,000,000 repeated vertices, 2.5 MB of object data,
// would hold 60 MB of points, more than the budget of a drawing this size:
// it is refused before its points take any memory, and counted as skipped;
// the objects after it are read.
TEST(ModelBudget, AnEntityTheModelCannotHoldIsRefusedAndCounted) {
  constexpr std::uint32_t kVertices = 5'000'000;
  ObjectImage image;
  ObjectParts parts = testsupport::object_start(DwgVersion::r2000, kTypeLwPolyline, 0x20, true);
  testsupport::write_entity_common(DwgVersion::r2000, parts.after_size);
  BitWriter& data = parts.after_size;
  data.write_bs(0);
  data.write_bl(kVertices);
  data.write_rd(1.0);
  data.write_rd(2.0);
  for (std::uint32_t i = 1; i < kVertices; ++i) {
    data.write_dd(1.0, 1.0);
    data.write_dd(2.0, 2.0);
  }
  parts.handles.write_handle(4, testsupport::kLineOwner);
  image.add(0x20, parts);
  image.add(0x30, testsupport::line_object(DwgVersion::r2000, 0x30, 0, 0, 1, 1));
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
  ASSERT_EQ(graph.entities().size(), 1u);
  EXPECT_EQ(graph.entities()[0].handle, 0x30u);
  EXPECT_EQ(static_cast<const cad::SceneGraph&>(graph).points().capacity(), 0u);
  const cad::Diagnostic* refused = diagnostic_of(graph, "dwg_model_budget_exceeded");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->count, 1);
  EXPECT_EQ(diagnostic_of(graph, "dwg_entity_decode_failed"), nullptr);
  EXPECT_EQ(graph.drawing_info().unread_objects, 1u);
}

// The table pre-scan reads a block header under its own handle only, as the
// loop does.
TEST(BlockHeaders, PrescanReadsTableObjectsUnderTheirOwnHandleOnly) {
  ObjectImage image;
  const std::uint64_t offset =
      image.add(0x50, block_header(DwgVersion::r2000, 0x50, "SITE", false, false));
  for (std::uint64_t handle = 0x51; handle < 0x54; ++handle) image.offsets[handle] = offset;
  image.add(0x60, block_header(DwgVersion::r2000, 0, "ANY", false, false, {}, 0xA));
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
  const auto& names = parser.sections.block_header_names;
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(names.at(0x50), "SITE");
}

// Entities are reserved once, for the graphic objects that frame under their
// own handle, however many entries the map lists.
TEST(ObjectLoop, ReservesEntitiesForTheGraphicObjectsThatFrame) {
  ObjectImage image;
  for (std::uint64_t handle = 0x20; handle < 0x23; ++handle) {
    image.add(handle, testsupport::line_object(DwgVersion::r2000, handle, 0, 0, 1, 1));
  }
  image.add(0x50, block_header(DwgVersion::r2000, 0x50, "SITE", false, false));
  image.data.resize(6400, 0);
  for (std::uint64_t handle = 0x100; handle < 0x100 + 1000; ++handle) image.offsets[handle] = 1;
  for (std::uint64_t handle = 0x500; handle < 0x500 + 1000; ++handle) {
    image.offsets[handle] = image.offsets[0x20];
  }
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
  ASSERT_EQ(graph.entities().size(), 3u);
  EXPECT_EQ(graph.entities().capacity(), 3u);
}

// A BLOCK or ENDBLK whose handle stream names the block's BLOCK_HEADER.
ObjectParts block_boundary(std::uint16_t type, std::uint64_t handle, std::uint64_t header) {
  ObjectParts parts = testsupport::object_start(DwgVersion::r2000, type, handle, true);
  testsupport::write_entity_common(DwgVersion::r2000, parts.after_size);
  parts.handles.write_handle(4, header);
  return parts;
}

TEST(Blocks, MembersAreTheEntitiesTheirHeaderOwnsWhateverTheHandleOrder) {
  constexpr std::uint64_t kHeader = testsupport::kLineOwner;
  ObjectImage image;
  image.add(0x10, block_boundary(5, 0x10, kHeader));  // an ENDBLK with no block open
  image.add(kHeader, block_header(DwgVersion::r2000, kHeader, "SITE", false, false, {1, 2, 3}));
  image.add(0x20, testsupport::line_object(DwgVersion::r2000, 0x20, 0, 0, 1, 1));
  image.add(0x30, block_boundary(4, 0x30, kHeader));
  image.add(0x31, block_boundary(5, 0x31, kHeader));
  image.add(0x40, testsupport::line_object(DwgVersion::r2000, 0x40, 2, 2, 3, 3));
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);

  ASSERT_EQ(graph.blocks().size(), 1u);
  const cad::Block& block = graph.blocks()[0];
  EXPECT_EQ(block.name, "SITE");
  EXPECT_EQ(block.block_handle, 0x30u);
  EXPECT_EQ(block.block_header_handle, kHeader);
  EXPECT_EQ(block.base_point.x, 1.0f);
  EXPECT_EQ(block.base_point.y, 2.0f);
  EXPECT_EQ(block.base_point.z, 3.0f);
  EXPECT_EQ(block.entity_indices, (std::vector<std::int32_t>{0, 1}));
  for (const cad::Entity& entity : graph.entities()) {
    EXPECT_TRUE(entity.in_block);
    EXPECT_EQ(entity.owner_block, 0);
  }
}

// A draw-order table of the given pairs (entity handle, sort handle): the
// sort handles in the main data, the entity handles at the end of the handle
// stream, after the owner, the extension dictionary and the block.
ObjectParts sort_table(std::uint64_t handle,
                       const std::vector<std::pair<std::uint64_t, std::uint64_t>>& pairs,
                       std::uint32_t count) {
  ObjectParts parts = testsupport::object_start(DwgVersion::r14, kSortTableClass, handle, false);
  BitWriter& data = parts.after_size;
  testsupport::write_object_common(data);
  data.write_bl(count);
  parts.handles.write_handle(4, 0x15D);  // owner
  parts.handles.write_handle(3, 0);      // extension dictionary
  parts.handles.write_handle(4, 0x1F);   // block
  for (const auto& [entity, key] : pairs) {
    data.write_handle(0, key);
    parts.handles.write_handle(4, entity);
  }
  return parts;
}

TEST(SortTable, FillsSortKeysFromAClassNamedExactlySortentstable) {
  ObjectImage image;
  image.add(0x80, sort_table(0x80, {{0x20, 7}, {0, 9}, {0x21, 0x80000001}, {0x20, 8}}, 4));
  DwgParser parser;
  parser.sections.classes_by_number[kSortTableClass] = {"SORTENTSTABLE", false};
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r14, image).code, 0);
  EXPECT_EQ(parser.sort_keys.size(), 2u);
  EXPECT_EQ(parser.sort_keys.at(0x20), 8);
  EXPECT_EQ(parser.sort_keys.at(0x21), static_cast<std::int32_t>(0x80000001u));

  DwgParser other;
  other.sections.classes_by_number[kSortTableClass] = {"SortEntsTable", false};
  cad::SceneGraph other_graph;
  ASSERT_EQ(run_loop(other, other_graph, DwgVersion::r14, image).code, 0);
  EXPECT_TRUE(other.sort_keys.empty());
}

TEST(SortTable, ReadsNoMorePairsThanStored) {
  ObjectImage image;
  image.add(0x80, sort_table(0x80, {{0x20, 1}, {0x21, 2}}, 100000));
  DwgParser parser;
  parser.sections.classes_by_number[kSortTableClass] = {"SORTENTSTABLE", false};
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r14, image).code, 0);
  EXPECT_EQ(parser.sort_keys.size(), 2u);
}

// Layouts are objects of type 82 or of the class LAYOUT.
TEST(Layouts, EachUndecodableLayoutAddsADiagnostic) {
  constexpr std::int32_t kLayoutClass = 502;
  ObjectImage image;
  const std::uint16_t types[] = {82, kLayoutClass};
  for (std::uint64_t handle = 0x90; handle < 0x92; ++handle) {
    ObjectParts parts =
        testsupport::object_start(DwgVersion::r2000, types[handle - 0x90], handle, false);
    testsupport::write_object_common(parts.after_size);
    parts.after_size.write_rc(0);
    image.add(handle, parts);
  }
  DwgParser parser;
  parser.sections.classes_by_number[kLayoutClass] = {"LAYOUT", false};
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
  int failures = 0;
  for (const cad::Diagnostic& diagnostic : graph.diagnostics()) {
    if (diagnostic.code != "dwg_layout_parse_failed") continue;
    ++failures;
    EXPECT_EQ(diagnostic.category, "Parse gap");
    EXPECT_EQ(diagnostic.count, 1);
    EXPECT_TRUE(diagnostic.version.empty());
  }
  EXPECT_EQ(failures, 2);
}

TEST(Blocks, NamesFromNeighboursAndDuplicates) {
  // BLOCKs whose streams name no header: their names come from the headers
  // of neighbouring handles, never a space name; a second "*U" takes its
  // BLOCK handle's digits.
  ObjectImage image;
  image.add(0x40, block_header(DwgVersion::r2000, 0x40, "*Model_Space", false, false));
  image.add(0x42, block_boundary(4, 0x42, 0));
  image.add(0x43, block_boundary(5, 0x43, 0));
  image.add(0x60, block_header(DwgVersion::r2000, 0x60, "*U", false, false));
  image.add(0x61, block_boundary(4, 0x61, 0));
  image.add(0x62, block_boundary(5, 0x62, 0));
  image.add(0x64, block_boundary(4, 0x64, 0));
  image.add(0x65, block_boundary(5, 0x65, 0));
  DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_EQ(run_loop(parser, graph, DwgVersion::r2000, image).code, 0);
  ASSERT_EQ(graph.blocks().size(), 3u);
  EXPECT_EQ(graph.blocks()[0].name, "");
  EXPECT_FALSE(graph.blocks()[0].is_model_space);
  EXPECT_EQ(graph.blocks()[1].name, "*U");
  EXPECT_EQ(graph.blocks()[2].name, "*U100");
}

}  // namespace
}  // namespace dwg
