/*
 * Tests read_entity_handles, which walks an entity object's handle stream and fills in owner,
 * layer, linetype, text style, insert candidates and viewport frozen layers for the entities that
 * object added to the scene graph; it also tests peek_object_type. Each test builds an object
 * image with BitWriter and pads the main data to kMainBits, so the handle stream starts at a known
 * bit, then feeds the image through Harness. The harness preloads layer, linetype and text-style
 * tables and one older entity. Every expectation can therefore check both what was resolved and
 * that entities before first_new stayed untouched. Results are read back from the graph and from
 * the ParseContext's references and counters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/entities/pending_polyline.h"
#include "dwg/objects/common_entity_data.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/entity_handles.h"
#include "dwg/objects/object_types.h"
#include "tests/support/bit_writer.h"

namespace {

using dwg::DwgVersion;
using testsupport::BitWriter;

// Handle of every object built here. The r14 case expects its code-8 owner reference with value 0
// to come out as kHandle - 1, that is 0xFF.
constexpr std::uint64_t kHandle = 0x100;
// Harness maps kLayerA to layer index 0 and kLayerB to 1, kLinetype to linetype 0 and kTextStyle
// to text style 2.
constexpr std::uint64_t kLayerA = 0x10;
constexpr std::uint64_t kLayerB = 0x20;
constexpr std::uint64_t kLinetype = 0x14;
constexpr std::uint64_t kTextStyle = 0x11;
constexpr std::uint64_t kBlockHeader = 0x1F;
// Main data is zero-padded to this many bits, so the handle stream starts at bit 120 unless a main
// writer goes past it.
constexpr unsigned kMainBits = 120;

using StreamWriter = std::function<void(BitWriter&)>;

// Absolute soft-pointer handles, code 5 (4 for owners, as stored).
StreamWriter handles(std::vector<std::pair<std::uint8_t, std::uint64_t>> refs) {
  // The list is captured by value so the writer can still run after handles() has returned.
  return [refs](BitWriter& w) {
    for (const auto& [code, value] : refs) w.write_handle(code, value);
  };
}

// An object body: kMainBits of main data, then the handle stream.
struct ObjectImage {
  std::vector<std::uint8_t> bytes;
  // Bit offset where the stream begins: 120, or later when the main data ran longer.
  std::uint64_t handle_stream_start = 0;
  // Whole bytes times 8, so it includes the alignment padding after the stream.
  std::uint64_t size_bits = 0;
};

// An empty main writer yields only padding. The stream writer runs after the start is recorded,
// then the buffer is byte-aligned.
ObjectImage make_object(const StreamWriter& stream, const StreamWriter& main = {}) {
  BitWriter w;
  if (main) main(w);
  while (w.bit_size() < kMainBits) w.write_bit(false);
  ObjectImage image;
  image.handle_stream_start = w.bit_size();
  stream(w);
  w.align_to_byte();
  image.bytes = w.bytes();
  image.size_bits = image.bytes.size() * 8;
  return image;
}

// Owns one parser, context and scene graph for a given version. Every test relies on the
// constructor's tables and on the older entity it places at index 0.
struct Harness {
  dwg::DwgParser parser;
  dwg::ParseContext context;
  cad::SceneGraph graph;

  explicit Harness(DwgVersion version) {
    parser.set_version(version);
    // A resolved entity reads layer 0 or 1, while an unresolved one keeps the -1 set by add().
    parser.tables.layer_handles = {{kLayerA, 0}, {kLayerB, 1}};
    parser.tables.linetype_handles = {{kLinetype, 0}};
    parser.tables.text_style_handles = {{kTextStyle, 2}};
    cad::Entity old;  // an entity decoded earlier, never touched
    old.layer = -1;
    graph.add_entity(std::move(old));
  }

  // Forcing layer to -1 means any later layer value proves resolution. The returned index in the
  // graph is what run() takes as first_new.
  std::uint64_t add(cad::Entity entity) {
    entity.layer = -1;
    return static_cast<std::uint64_t>(graph.add_entity(std::move(entity)));
  }

  // Frames the image as an object of the given type at kHandle and resolves every entity from
  // first_new on. The all-ones default for handle_stream_start means use the image's own start;
  // decode_end_bit defaults to the end of the padded main data.
  void run(std::int32_t type, const ObjectImage& image, std::uint64_t first_new,
           const dwg::EntityHandleLayout& layout, std::uint32_t num_reactors = 0,
           bool xdic_missing = false, std::uint64_t handle_stream_start = ~std::uint64_t{0},
           std::uint64_t decode_end_bit = kMainBits) {
    if (handle_stream_start == ~std::uint64_t{0}) handle_stream_start = image.handle_stream_start;
    dwg::PreparedObject framing;
    framing.type = static_cast<std::uint16_t>(type);
    framing.size_bytes = image.bytes.size();
    framing.size_bits = image.size_bits;
    framing.handle_stream_start = handle_stream_start;
    const dwg::ObjectView object(image.bytes.data(), image.bytes.size(), kHandle, framing,
                                 parser.features.from_r2007);
    // Reactor count and the extension-dictionary flag travel in the layout, so they are set on a
    // copy for each call.
    dwg::EntityHandleLayout with_counts = layout;
    with_counts.num_reactors = num_reactors;
    with_counts.xdic_missing = xdic_missing;
    dwg::read_entity_handles(parser, context, object, graph, first_new, decode_end_bit,
                             with_counts);
  }

  const cad::Entity& entity(std::uint64_t index) const { return graph.entities()[index]; }
};

// Defaults to no links and linetype by layer, which is what most cases need; only the entity mode
// must be given.
dwg::EntityHandleLayout layout_of(std::uint8_t mode, bool no_links = true,
                                  bool linetype_by_layer = true) {
  dwg::EntityHandleLayout layout;
  layout.entity_mode = mode;
  layout.no_links = no_links;
  layout.linetype_by_layer = linetype_by_layer;
  return layout;
}

// One stored layout with the stream it implies, plus the expected owner, layer index and linetype
// index. template_linetype is the entity's linetype before the call.
struct LayoutCase {
  const char* name;
  DwgVersion version;
  dwg::EntityHandleLayout layout;
  bool xdic_missing;
  std::uint32_t num_reactors;
  StreamWriter stream;
  std::int32_t template_linetype;
  std::uint64_t owner;
  std::int32_t layer;
  std::int32_t linetype;
};

// Reactor handles use code 4 with values 0x500 upward and come ahead of the rest of the stream.
StreamWriter reactors_then(std::uint32_t count, StreamWriter rest) {
  return [count, rest](BitWriter& w) {
    for (std::uint32_t i = 0; i < count; ++i) w.write_handle(4, 0x500 + i);
    rest(w);
  };
}

// The stream holds the owner only in entity mode 0, always an extension
// dictionary before R2004, links where the common data says so, then the layer.
TEST(ReadEntityHandles, ReadsTheHandleSetByTheStoredLayout) {
  // In the r2000 block member case, entity mode 0 puts owner 0x1F4 first in the stream and the
  // entity receives it. In the r2007 case, 5000 stored reactors are read as 1024, exactly the
  // number written before the layer handle, so layer 1 can only come out if that cap holds.
  const LayoutCase cases[] = {
      {"r2000 model space, linked", DwgVersion::r2000, layout_of(2, false), false, 0,
       handles({{3, 0}, {4, 0}, {6, 0}, {5, kLayerB}}), -1, 0, 1, -1},
      {"r2000 block member, unlinked", DwgVersion::r2000, layout_of(0), false, 0,
       handles({{4, 0x1F4}, {3, 0}, {5, kLayerB}}), -1, 0x1F4, 1, -1},
      {"r2000 linetype by handle", DwgVersion::r2000, layout_of(2), false, 0,
       handles({{3, 0}, {5, kLayerA}, {5, kLinetype}}), -2, 0, 0, 0},
      {"r2000 reactors", DwgVersion::r2000, layout_of(2), false, 2,
       reactors_then(2, handles({{3, 0}, {5, kLayerB}})), -1, 0, 1, -1},
      {"r14 owner, linetype and links", DwgVersion::r14, layout_of(0, false, false), false, 0,
       handles({{8, 0}, {3, 0}, {5, kLayerB}, {5, kLinetype}, {4, 0}, {6, 0}}), -1, kHandle - 1, 1,
       0},
      {"r2004 without extension dictionary", DwgVersion::r2004, layout_of(2), true, 0,
       handles({{5, kLayerB}}), -1, 0, 1, -1},
      {"r2004 with extension dictionary", DwgVersion::r2004, layout_of(2), false, 0,
       handles({{3, 0x99}, {5, kLayerB}}), -1, 0, 1, -1},
      {"r2007 reactor count capped at 1024", DwgVersion::r2007, layout_of(2), true, 5000,
       reactors_then(1024, handles({{5, kLayerB}})), -1, 0, 1, -1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(c.version);
    cad::Entity entity;
    entity.linetype = c.template_linetype;
    const std::uint64_t index = h.add(entity);
    h.run(19, make_object(c.stream), index, c.layout, c.num_reactors, c.xdic_missing);
    EXPECT_EQ(h.entity(index).owner_handle, c.owner);
    EXPECT_EQ(h.entity(index).layer, c.layer);
    EXPECT_EQ(h.entity(index).linetype, c.linetype);
    EXPECT_EQ(h.context.references.entity_handles.at(index), kHandle);
    // An owner is recorded in entity_owners only when it is nonzero, so the mode-2 cases add no
    // entry.
    EXPECT_EQ(h.context.references.entity_owners.size(), c.owner != 0 ? 1u : 0u);
    if (c.owner != 0) {
      EXPECT_EQ(h.context.references.entity_owners.at(index), c.owner);
    }
    // Exactly one entity is new, so there is one layer resolution. A linetype counts only when it
    // resolved to a table index.
    EXPECT_EQ(h.context.counters.layers_resolved, 1u);
    EXPECT_EQ(h.context.counters.linetypes_resolved, c.linetype >= 0 ? 1u : 0u);
    EXPECT_EQ(h.entity(0).layer, -1);  // an older entity is left alone
  }
}

// Two entities added by the same object share its handle stream. Each gets layer 0, owner 0x77 and
// the object's handle, and the layer counter rises once per entity.
TEST(ReadEntityHandles, EveryNewEntityOfTheObjectIsResolved) {
  Harness h(DwgVersion::r2000);
  const std::uint64_t first = h.add(cad::Entity{});
  h.add(cad::Entity{});
  h.run(19, make_object(handles({{4, 0x77}, {3, 0}, {5, kLayerA}})), first, layout_of(0));
  for (std::uint64_t i = first; i < first + 2; ++i) {
    EXPECT_EQ(h.entity(i).layer, 0);
    EXPECT_EQ(h.entity(i).owner_handle, 0x77u);
    EXPECT_EQ(h.context.references.entity_handles.at(i), kHandle);
  }
  EXPECT_EQ(h.context.counters.layers_resolved, 2u);
}

// A polyline header adds no entity: its stream goes to its record's template
// and lists its parts, R2000 the first and last vertex, R2004 every owned one,
// then the SEQEND.
TEST(ReadEntityHandles, ClassicPolylineHeadersListTheirParts) {
  struct Case {
    const char* name;
    DwgVersion version;
    std::uint32_t owned_count;
    bool xdic_missing;
    std::vector<std::pair<std::uint8_t, std::uint64_t>> stream;
    std::uint32_t awaited;
    bool known;
  };
  // The cut-short case claims 5 owned vertices but lists one. Only 0x101 is then awaited, and the
  // SEQEND 0x106 is never listed.
  const Case cases[] = {
      {"r2000 first and last",
       DwgVersion::r2000,
       0,
       false,
       {{4, 0x77}, {3, 0}, {5, kLayerB}, {4, 0x101}, {4, 0x105}, {3, 0x106}},
       2,
       true},
      {"r2004 owned vertices",
       DwgVersion::r2004,
       3,
       true,
       {{4, 0x77}, {5, kLayerB}, {4, 0x101}, {4, 0x102}, {4, 0x105}, {3, 0x106}},
       3,
       true},
      {"r2004 list cut short",
       DwgVersion::r2004,
       5,
       true,
       {{4, 0x77}, {5, kLayerB}, {4, 0x101}},
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(c.version);
    cad::Entity tmpl;
    tmpl.handle = kHandle;
    tmpl.layer = -1;
    // The header is a pending polyline in the context, not a graph entity. first_new is therefore
    // entity_count(), and the stream updates header.tmpl instead.
    dwg::PendingPolyline& header = dwg::start_pending_polyline(
        h.context.polylines, tmpl, dwg::PendingShape::polyline, false, {0, 0, 1});
    header.owned_count = c.owned_count;
    h.run(15, make_object(handles(c.stream)), h.graph.entity_count(), layout_of(0), 0,
          c.xdic_missing);
    EXPECT_EQ(header.tmpl.layer, 1);
    EXPECT_EQ(header.tmpl.owner_handle, 0x77u);
    EXPECT_EQ(header.awaited, c.awaited);
    EXPECT_EQ(header.parts_known, c.known);
    const auto& listed = h.context.polylines.listed;
    EXPECT_EQ(listed.count(0x101), 1u);
    const auto seqend = listed.find(0x106);
    EXPECT_EQ(seqend != listed.end(), c.known);
    // The SEQEND, when listed, is not counted among the awaited parts.
    EXPECT_TRUE(seqend == listed.end() || !seqend->second.awaited);
  }
}

// With first_new equal to entity_count() there are no new entities, so no handle is recorded and
// no layer is resolved, even though the stream is valid.
TEST(ReadEntityHandles, NothingHappensWithoutNewEntities) {
  Harness h(DwgVersion::r2000);
  h.run(19, make_object(handles({{3, 0}, {5, kLayerA}})), h.graph.entity_count(), layout_of(2));
  EXPECT_TRUE(h.context.references.entity_handles.empty());
  EXPECT_EQ(h.context.counters.layers_resolved, 0u);
}

// Passing image.size_bits as the stream start marks the stream as absent. Only R2000 with a
// nonzero decode end reads the handles written after the 8 main bits. R2004, or a decode end of 0,
// leaves the layer at -1.
TEST(ReadEntityHandles, R2000WithoutStreamReadsFromTheDecodeEnd) {
  // The framing found no stream; the handles follow the decoded data.
  const ObjectImage image = make_object(handles({}), [](BitWriter& w) {
    w.write_bits(0, 8);
    handles({{3, 0}, {5, kLayerB}})(w);
  });
  for (const DwgVersion version : {DwgVersion::r2000, DwgVersion::r2004}) {
    for (const std::uint64_t decode_end : {std::uint64_t{0}, std::uint64_t{8}}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(version) << " end " << decode_end);
      Harness h(version);
      const std::uint64_t index = h.add(cad::Entity{});
      h.run(19, image, index, layout_of(2), 0, false, image.size_bits, decode_end);
      const bool read = version == DwgVersion::r2000 && decode_end != 0;
      EXPECT_EQ(h.entity(index).layer, read ? 1 : -1);
    }
  }
}

// For the type 1 object, the unknown 0x999 is passed over and kTextStyle gives style 2 to the
// first entity. The second entity, already at style 3, keeps it, and the type 19 object sets no
// style at all.
TEST(ReadEntityHandles, TextsTakeTheFirstStyleAmongTheCandidates) {
  Harness h(DwgVersion::r2000);
  cad::Entity text;
  text.set_geometry<cad::GeometryKind::text>({});
  cad::Entity styled = text;
  styled.text()->text_style_index = 3;
  const std::uint64_t first = h.add(text);
  h.add(styled);
  h.run(1, make_object(handles({{3, 0}, {5, kLayerA}, {5, 0x999}, {5, kTextStyle}})), first,
        layout_of(2));
  EXPECT_EQ(h.entity(first).text()->text_style_index, 2);
  EXPECT_EQ(h.entity(first + 1).text()->text_style_index, 3);

  Harness line(DwgVersion::r2000);
  const std::uint64_t index = line.add(text);
  line.run(19, make_object(handles({{3, 0}, {5, kLayerA}, {5, kTextStyle}})), index, layout_of(2));
  EXPECT_EQ(line.entity(index).text()->text_style_index, 0) << "only TEXT and MTEXT objects";
}

// A type 7 object keeps the handles after the layer, in order, as insert candidates. The blocks
// without candidates exercise the fallback list instead.
TEST(ReadEntityHandles, InsertsKeepTheirCandidatesOrFallBack) {
  cad::Entity insert;
  insert.set_geometry<cad::GeometryKind::insert>({});
  {
    Harness h(DwgVersion::r2000);
    const std::uint64_t index = h.add(insert);
    h.run(7, make_object(handles({{3, 0}, {5, kLayerA}, {5, kBlockHeader}, {5, 0x42}})), index,
          layout_of(2));
    EXPECT_EQ(h.context.references.insert_handles.at(index),
              (std::vector<std::uint64_t>{kBlockHeader, 0x42}));
    EXPECT_TRUE(h.context.references.fallback_candidates.empty());
  }
  {
    // No candidates: R2004 looks from 96 bits before the stream start.
    Harness h(DwgVersion::r2004);
    // Registering kBlockHeader with type 49 lets the fallback recognise the handle written at bit
    // 24, which is 96 bits before the stream at 120.
    h.context.counters.object_types_by_handle.set(kBlockHeader, 49);
    const std::uint64_t index = h.add(insert);
    const ObjectImage image = make_object(handles({{5, kLayerA}, {0, 0}}), [](BitWriter& w) {
      while (w.bit_size() < kMainBits - 96) w.write_bit(false);
      w.write_handle(5, kBlockHeader);
    });
    h.run(8, image, index, layout_of(2), 0, true);
    EXPECT_EQ(h.context.references.insert_handles.count(index), 0u);
    EXPECT_EQ(h.context.references.fallback_candidates.at(index),
              std::vector<std::uint64_t>{kBlockHeader});
  }
  {
    // Nor a BLOCK_HEADER anywhere: the single handles are tried last.
    Harness h(DwgVersion::r2004);
    // Only a block header name is known, for kLayerB, and that handle ends up as the sole fallback
    // candidate.
    h.parser.sections.block_header_names[kLayerB] = "B";
    const std::uint64_t index = h.add(insert);
    h.run(7, make_object(handles({{5, kLayerB}, {0, 0}})), index, layout_of(2), 0, true);
    EXPECT_EQ(h.context.references.fallback_candidates.at(index),
              std::vector<std::uint64_t>{kLayerB});
  }
}

// Entity 0 points at viewport 0 and the second entity at -1. After the layer, the stream holds
// kLayerB twice, an unknown 0x999 and a null handle, yet the viewport gets only index 1 and both
// counters read 1. Duplicates, unknowns and nulls add nothing, and the unplaced entity adds no
// second viewport.
TEST(ReadEntityHandles, ViewportsGetTheirFrozenLayersOnce) {
  Harness h(DwgVersion::r2000);
  h.graph.add_viewport(cad::Viewport{});
  cad::Entity viewport;
  viewport.set_geometry<cad::GeometryKind::viewport>({});
  viewport.viewport_index = 0;
  cad::Entity unplaced = viewport;
  unplaced.viewport_index = -1;
  const std::uint64_t first = h.add(viewport);
  h.add(unplaced);
  h.run(
      34,
      make_object(handles({{3, 0}, {5, kLayerA}, {5, kLayerB}, {5, 0x999}, {5, kLayerB}, {5, 0}})),
      first, layout_of(2));
  EXPECT_EQ(h.graph.viewports()[0].frozen_layer_indices, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(h.context.counters.viewport_frozen_layer_refs, 1u);
  EXPECT_EQ(h.context.counters.viewports_with_frozen_layers, 1u);
}

// A registered type is answered from the map. The unregistered 0x31 yields 0 over 16 zero bytes of
// object data.
TEST(PeekObjectType, KnownTypesAndUnknownHandles) {
  Harness h(DwgVersion::r2000);
  h.context.counters.object_types_by_handle.set(0x30, 51);
  h.parser.sections.object_data.assign(16, 0);
  EXPECT_EQ(dwg::peek_object_type(h.parser, h.context, 0x30), 51);
  EXPECT_EQ(dwg::peek_object_type(h.parser, h.context, 0x31), 0);
}

}  // namespace
