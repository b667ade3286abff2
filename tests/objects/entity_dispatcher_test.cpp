/*
 * Checks how the entity dispatcher counts each object type: how many objects were dispatched, how
 * many decoded, how many failed under the type's failure key, and whether an entity reached the
 * scene graph. Each case writes an R2000 object body with a BitWriter fixture. The Dispatcher
 * helper turns it into a BitReader, which can be cut short or already past its end, and calls
 * decode_entity with a DecodeContext built over the helper's ParseContext and SceneGraph. Counters
 * live in that context, so repeated runs on one Dispatcher add up, which the statistics-table test
 * relies on.
 */
#include "dwg/entities/entity_dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/parse_state.h"
#include "tests/support/object_image.h"

namespace {

using dwg::DwgVersion;
using testsupport::BitWriter;

using Fixture = std::function<void(BitWriter&)>;

// Besides LINE cases, these line bits serve as a non-empty body for types that must reject or
// ignore it, such as REGION, OLE frames and unmatched class names.
void write_line(BitWriter& w) {
  testsupport::write_line_data(DwgVersion::r2000, w, 1, 3, 2, 4);
}

// Point (1, 2, 0), a zero bit-thickness, extrusion (0, 0, 1) and a zero double; enough for a
// construction entity in the classification test.
void write_point(BitWriter& w) {
  w.write_3bd(1, 2, 0);
  w.write_bt(0);
  w.write_be(0, 0, 1);
  w.write_bd(0);
}

// i & 1 writes 0, 1, 0, 1, … so every pair of raw doubles is (0, 1); the test only needs one fill
// entity from it.
void write_solid(BitWriter& w) {
  w.write_bt(0);
  w.write_bd(0);
  for (int i = 0; i < 8; ++i) w.write_rd(i & 1);
  w.write_be(0, 0, 1);
}

// R2000 bodies, each with the value a test varies.

// A TEXT, or an ATTRIB with its tag, at (1, 2) of the given height.
Fixture text(double height, bool attribute = false) {
  // Captured by value, so each case keeps its own height after text() returns; height 0 is the
  // "flat" case the decoder rejects.
  return [=](BitWriter& w) {
    w.write_rc(0xFF);  // every optional field absent
    w.write_rd(1);
    w.write_rd(2);
    w.write_be(0, 0, 1);
    w.write_bt(0);
    w.write_rd(height);
    w.write_tv("A");
    // A TEXT ends here; an ATTRIB continues with its tag and two more fields after the shared text
    // fields.
    if (!attribute) return;
    w.write_tv("TAG");
    w.write_bs(0);
    w.write_rc(0);
  };
}

// Only the height varies: 2.5 decodes to one entity, 0 is rejected as flat.
Fixture mtext(double height) {
  return [=](BitWriter& w) {
    w.write_3bd(1, 2, 0);
    w.write_3bd(0, 0, 1);
    w.write_3bd(1, 0, 0);
    w.write_bd(10);  // rectangle width
    w.write_bd(height);
    w.write_bs(1);
    w.write_bs(1);
    w.write_bd(0);
    w.write_bd(0);
    w.write_tv("A");
    w.write_bs(1);
    w.write_bd(1);
    w.write_b(false);
  };
}

// scale 2 decodes, while 1e9 is rejected, so the decoder bounds the scale it accepts.
Fixture insert(double scale) {
  return [=](BitWriter& w) {
    w.write_3bd(1, 2, 0);
    w.write_bits(2, 2);  // uniform scale
    w.write_rd(scale);
    w.write_bd(0);
    w.write_3bd(0, 0, 1);
    w.write_b(false);
  };
}

// A spline through two fit points.
Fixture spline(std::uint32_t degree) {
  // Two fit points from (0, 0, 0) to (1, 1, 0); degree 3 decodes, degree 99 is rejected.
  return [=](BitWriter& w) {
    w.write_bl(2);  // fit points
    w.write_bl(degree);
    w.write_bd(0);
    w.write_3bd(0, 0, 0);
    w.write_3bd(0, 0, 0);
    w.write_bl(2);
    w.write_3bd(0, 0, 0);
    w.write_3bd(1, 1, 0);
  };
}

// Ends with zero counts, so the multiline carries no vertices and the first test expects it
// rejected with no entity.
void write_mline_without_vertices(BitWriter& w) {
  w.write_bd(1);
  w.write_rc(0);
  w.write_3bd(0, 0, 0);
  w.write_3bd(0, 0, 1);
  w.write_bs(0);
  w.write_rc(1);
  w.write_bs(0);
}

// The final zero count leaves the leader without vertices, which the decoder rejects.
void write_leader_without_vertices(BitWriter& w) {
  w.write_b(false);
  w.write_bs(0);
  w.write_bs(0);
  w.write_bl(0);
}

// Only a root count of 1000 is written; the decoder must refuse it as too many before reading
// further.
void write_multileader_of_many_roots(BitWriter& w) {
  w.write_bl(1000);
}

// m = 0 gives a mesh of no rows, which fails; m = 2, n = 3 succeeds but adds no entity until its
// vertices arrive.
Fixture mesh_header(std::uint16_t m, std::uint16_t n) {
  return [=](BitWriter& w) {
    w.write_bs(16);
    w.write_bs(0);
    w.write_bs(m);
    w.write_bs(n);
    w.write_bs(0);
    w.write_bs(0);
  };
}

// Two flag bytes; the header succeeds without an entity and, cut by one bit, fails.
void write_polyline_3d(BitWriter& w) {
  w.write_rc(0);
  w.write_rc(1);  // closed
}

// Four face indices, the last zero.
void write_polyface_face(BitWriter& w) {
  for (const std::uint16_t index : {1, 2, 3, 0}) w.write_bs(index);
}

// SEQEND has no body of its own; it succeeds on a healthy reader and fails on a poisoned one.
void write_nothing(BitWriter&) {}

// R2000 VERTEX_2D and VERTEX_3D bodies.
void write_vertex_2d(BitWriter& w) {
  // Flags, point (1, 2, 0) and four zero doubles.
  w.write_rc(0);
  w.write_3bd(1, 2, 0);
  for (int i = 0; i < 4; ++i) w.write_bd(0);
}

void write_vertex_3d(BitWriter& w) {
  // Flags and point (1, 2, 3); reused as the mesh-vertex body.
  w.write_rc(0);
  w.write_3bd(1, 2, 3);
}

// Not a bit count: run() treats this value as the signal to poison the reader instead of limiting
// it.
constexpr unsigned kPoisoned = ~0u;

// Holds the parse context and scene graph across run() calls, so counts and entities accumulate
// until the Dispatcher is destroyed.
struct Dispatcher {
  dwg::ParseContext context;
  cad::SceneGraph graph;

  // Dispatches one object; `cut` drops that many bits off the fixture's end,
  // a cut of kPoisoned sets the reader's error flag before the dispatch.
  void run(std::int32_t type, const Fixture& fixture, unsigned cut = 0,
           const char* class_name = nullptr) {
    BitWriter w;
    fixture(w);
    // The bytes must outlive the reader, which reads from their storage.
    const std::vector<std::uint8_t> bytes = w.bytes();
    dwg::BitReader reader(bytes.data(), bytes.size());
    if (cut == kPoisoned) {
      // Seeking to the largest offset leaves the reader past its end before the decoder reads a
      // single bit.
      reader.seek(~std::uint64_t{0});
    } else {
      // A cut of 1 leaves the limit one bit short of the fixture, so the decoder's last read runs
      // past the end.
      reader.set_limit(w.bit_size() - cut);
    }
    cad::Entity tmpl;
    // The classification test expects 0x80 back on each new entity, showing the decoder carries
    // the template's flags over.
    tmpl.class_flags = 0x80;
    const dwg::VersionFeatures version(DwgVersion::r2000);
    dwg::DecodeContext decode{version, graph, context.dispatch, context.polylines};
    dwg::EntityDecoder::decode_entity(reader, type, tmpl, class_name, decode);
  }

  // Keys appear only once counted, so a missing key reads as 0.
  std::uint64_t count(const dwg::TypeCountMap& map, std::int32_t key) const {
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
  }
  std::uint64_t dispatched(std::int32_t type) const {
    return count(context.dispatch.entities_dispatched_by_type, type);
  }
  std::uint64_t decoded(std::int32_t key) const {
    return count(context.dispatch.entities_decoded_by_type, key);
  }
};

// One rule for every type: the decoder's outcome. A rejected object or one
// read past its end is a failure and adds nothing; an object decoded without
// an entity of its own is a success.
TEST(EntityDispatcher, CountsTheDecodersOutcome) {
  // succeeded is the expected count under the type key, entities the expected graph size,
  // not_converted the expected entities_without_decoder count.
  struct Case {
    const char* name;
    std::int32_t type;
    Fixture fixture;
    unsigned cut;
    const char* class_name;
    std::uint64_t succeeded;
    std::uint64_t entities;
    std::uint64_t not_converted = 0;
  };
  using namespace dwg;
  const Case cases[] = {
      {"decoded line", kTypeLine, write_line, 0, nullptr, 1, 1},
      {"line read past its end", kTypeLine, write_line, 1, nullptr, 0, 0},
      {"line far away", kTypeLine,
       [](BitWriter& w) { testsupport::write_line_data(DwgVersion::r2000, w, 1e300, 0, 1, 1); }, 0,
       nullptr, 0, 0},
      {"decoded text", kTypeText, text(2.5), 0, nullptr, 1, 1},
      {"flat text", kTypeText, text(0), 0, nullptr, 0, 0},
      {"text read past its end", kTypeText, text(2.5), 1, nullptr, 0, 0},
      {"decoded attribute", kTypeAttrib, text(2.5, true), 0, nullptr, 1, 1},
      {"flat attribute", kTypeAttrib, text(0, true), 0, nullptr, 0, 0},
      {"decoded mtext", kTypeMtext, mtext(2.5), 0, nullptr, 1, 1},
      {"flat mtext", kTypeMtext, mtext(0), 0, nullptr, 0, 0},
      {"decoded insert", kTypeInsert, insert(2), 0, nullptr, 1, 1},
      {"insert of a huge scale", kTypeInsert, insert(1e9), 0, nullptr, 0, 0},
      {"insert read past its end", kTypeInsert, insert(2), 1, nullptr, 0, 0},
      {"decoded spline", kTypeSpline, spline(3), 0, nullptr, 1, 1},
      {"spline of degree 99", kTypeSpline, spline(99), 0, nullptr, 0, 0},
      {"spline read past its end", kTypeSpline, spline(3), 1, nullptr, 0, 0},
      {"multiline without vertices", kTypeMline, write_mline_without_vertices, 0, nullptr, 0, 0},
      {"leader without vertices", kTypeLeader, write_leader_without_vertices, 0, nullptr, 0, 0},
      {"multileader of too many roots", 506, write_multileader_of_many_roots, 0, "MULTILEADER", 0,
       0},
      {"class-based dimension that gives nothing", 505, write_line, 0, "AcDbDimension", 0, 0},
      {"viewport read past its center keeps its frame", kTypeViewport,
       [](BitWriter& w) { w.write_3bd(1, 2, 0); }, 0, nullptr, 1, 1},
      {"mesh header of no rows", kTypePolylineMesh, mesh_header(0, 3), 0, nullptr, 0, 0},
      {"mesh header waits for its vertices", kTypePolylineMesh, mesh_header(2, 3), 0, nullptr, 1,
       0},
      {"3D polyline header waits for its vertices", kTypePolyline3d, write_polyline_3d, 0, nullptr,
       1, 0},
      {"3D polyline header read past its end", kTypePolyline3d, write_polyline_3d, 1, nullptr, 0,
       0},
      {"2D vertex", kTypeVertex2d, write_vertex_2d, 0, nullptr, 1, 0},
      {"2D vertex read past its end", kTypeVertex2d, write_vertex_2d, 1, nullptr, 0, 0},
      {"3D vertex", kTypeVertex3d, write_vertex_3d, 0, nullptr, 1, 0},
      {"3D vertex read past its end", kTypeVertex3d, write_vertex_3d, 1, nullptr, 0, 0},
      {"mesh vertex", kTypeVertexMesh, write_vertex_3d, 0, nullptr, 1, 0},
      {"polyface face", kTypeVertexPfaceFace, write_polyface_face, 0, nullptr, 1, 0},
      {"polyface face read past its end", kTypeVertexPfaceFace, write_polyface_face, 1, nullptr, 0,
       0},
      {"sequence end", kTypeSeqend, write_nothing, 0, nullptr, 1, 0},
      {"sequence end after a failed read", kTypeSeqend, write_nothing, kPoisoned, nullptr, 0, 0},
      {"region: a type no decoder converts", kTypeRegion, write_line, 0, nullptr, 0, 0, 1},
      {"OLE frame: a type no decoder converts", kTypeOle2Frame, write_line, kPoisoned, nullptr, 0,
       0, 1},
      {"class type without class name", 505, write_line, 0, nullptr, 0, 0, 1},
      {"class name no decoder matches", 512, write_line, 0, "AcDbSomethingElse", 0, 0, 1},
  };
  // A fresh Dispatcher per case keeps each case's counts apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dispatcher d;
    d.run(c.type, c.fixture, c.cut, c.class_name);
    // Every object counts as dispatched once, whatever its outcome.
    EXPECT_EQ(d.dispatched(c.type), 1u);
    const bool converted = c.not_converted == 0;
    EXPECT_EQ(d.decoded(c.type), c.succeeded);
    // For a converted type exactly one outcome is counted: succeeded 0 puts 1 under the failure
    // key, e.g. "line read past its end". A type with no decoder counts neither.
    EXPECT_EQ(d.decoded(dwg::failure_key(c.type)), converted ? 1 - c.succeeded : 0);
    EXPECT_EQ(d.graph.entity_count(), c.entities);
    EXPECT_EQ(d.context.dispatch.entities_without_decoder, c.not_converted);
  }
}

// Every decoder, of a fixed type or a class, fails on a reader that has
// already read past the end, and adds nothing.
TEST(EntityDispatcher, EveryDecoderFailsAfterAReadPastTheEnd) {
  // DWG_OBJECT_TYPES expands the macro once per type; __VA_OPT__ emits the emplace only for
  // entries with arguments after the kind, so only those types are collected.
  std::vector<std::pair<std::int32_t, const char*>> decoded;
#define DWG_DECODED_TYPE(code, constant, name, kind, ...) \
  __VA_OPT__(decoded.emplace_back(code, nullptr);)
  DWG_OBJECT_TYPES(DWG_DECODED_TYPE)
#undef DWG_DECODED_TYPE
  for (const char* name : {"LWPOLYLINE", "MULTILEADER", "HATCH", "ARC_DIMENSION"}) {
    // Class-based entities are reached by class name under the numeric type 510.
    decoded.emplace_back(510, name);
  }
  for (const auto& [type, class_name] : decoded) {
    SCOPED_TRACE(class_name != nullptr ? class_name : std::to_string(type).c_str());
    Dispatcher d;
    // A poisoned reader must fail every decoder, whatever body follows.
    d.run(type, write_line, kPoisoned, class_name);
    EXPECT_EQ(d.decoded(type), 0u);
    EXPECT_EQ(d.decoded(dwg::failure_key(type)), 1u);
    EXPECT_EQ(d.graph.entity_count(), 0u);
    // No polyline header may be left pending after a failed decode.
    EXPECT_TRUE(d.context.polylines.headers.empty());
  }
}

TEST(EntityDispatcher, ClassifiesNewEntitiesByKind) {
  struct Case {
    std::int32_t type;
    Fixture fixture;
    cad::EntityClass render_class;
    std::uint8_t flags;
  };
  // Each body yields one entity whose render class depends on its type, with the template's 0x80
  // flags kept.
  const Case cases[] = {
      {19, write_line, cad::EntityClass::curve, 0x80},
      {27, write_point, cad::EntityClass::construction, 0x80},
      {31, write_solid, cad::EntityClass::fill, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Dispatcher d;
    d.run(c.type, c.fixture);
    ASSERT_EQ(d.graph.entity_count(), 1u);
    EXPECT_EQ(d.graph.entities()[0].render_class, c.render_class);
    EXPECT_EQ(d.graph.entities()[0].class_flags, c.flags);
  }
}

// Nine good lines and one cut line give type 19: dispatched 10, succeeded 9, failed 1, rate 9/10 =
// 90%.
TEST(EntityDispatcher, PrintsTheStatisticsTable) {
  Dispatcher d;
  for (int i = 0; i < 9; ++i) d.run(19, write_line);
  d.run(19, write_line, 1);
  // Type 37 with these bits counts neither success nor failure, so its row shows rate 0%.
  d.run(37, write_line);
  // Dispatched, yet the expected table has no row for it.
  d.run(512, write_line, 0, "AcDbSomethingElse");
  testing::internal::CaptureStderr();
  dwg::EntityDecoder::print_parse_stats(d.context.dispatch);
  const std::string out = testing::internal::GetCapturedStderr();
  // rfind at position 0 returns 0 only when the output starts with the header.
  EXPECT_EQ(out.rfind("[DWG ENTITY PARSE STATS]\n", 0), 0u);
  EXPECT_NE(out.find("  type= 19 dispatched=   10 succeeded=    9 failed=    1 rate=90%\n"),
            std::string::npos);
  EXPECT_NE(out.find("  type= 37 dispatched=    1 succeeded=    0 failed=    0 rate=0%\n"),
            std::string::npos);
  EXPECT_EQ(out.find("type=512"), std::string::npos);
}

}  // namespace
