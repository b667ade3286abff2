/*
 * Tests how polyline-like entities are decoded from DWG bit streams written with BitWriter.
 * LWPOLYLINE, SPLINE and MLINE bodies go straight to an EntityDecoder method through DecodeRun,
 * which can cut bits off the end to force truncation and records where reading stopped. Classic 2D
 * polylines are checked two ways. Object by object through DispatchRun, a header collects its
 * vertices and is added at its SEQEND. Through the whole DwgParser object loop over an
 * ObjectImage, handle streams name owners and parts across R14, R2000 and R2004. Failure outcomes,
 * placeholder entities and failure counts are checked alongside the geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/container/object_locator.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/parse_state.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/bit_writer.h"
#include "tests/support/decoder_fixture.h"
#include "tests/support/dispatch_run.h"
#include "tests/support/object_image.h"

namespace polyline_test {

using dwg::DecodeOutcome;
using dwg::DwgVersion;
using dwg::EntityDecoder;
using testsupport::BitWriter;
using Fixture = testsupport::BitFixture;
using Decode = testsupport::DecoderMethod;

struct Pt {
  double x, y;
};

// Runs decoders over fixtures into one drawing; `cut` drops bits off the
// fixture's end.
struct DecodeRun {
  cad::SceneGraph graph;
  std::uint64_t bits = 0;  // the last fixture's size, less the cut
  std::uint64_t end = 0;   // where the last decode stopped reading

  // One decode runs at construction; decode() can be called again to add more entities to the same
  // graph, as the rejection test does.
  DecodeRun(Decode method, const Fixture& fixture, DwgVersion version = DwgVersion::r2000,
            unsigned cut = 0) {
    decode(method, fixture, version, cut);
  }

  void decode(Decode method, const Fixture& fixture, DwgVersion version = DwgVersion::r2000,
              unsigned cut = 0) {
    // Writes the fixture, then reads its bytes back under a bit limit, so a cut of one bit leaves
    // the last field unreadable.
    BitWriter w;
    fixture(w);
    const std::vector<std::uint8_t> bytes = w.bytes();
    dwg::BitReader reader(bytes.data(), bytes.size());
    bits = w.bit_size() - cut;
    reader.set_limit(bits);
    // Every decoded entity starts from this template, so 0x2A is the handle the tests expect on
    // the result.
    cad::Entity tmpl;
    tmpl.handle = 0x2A;
    EntityDecoder decoder(reader);
    method(decoder, tmpl, graph, dwg::VersionFeatures(version));
    // Comparing end with bits shows whether the decoder consumed exactly the whole body.
    end = reader.position();
  }

  std::size_t count() const { return graph.entity_count(); }
  const cad::Entity& entity(std::size_t i = 0) const { return graph.entities()[i]; }
  // Copies this entity's slice of the shared point pool, starting at first_point; the entity must
  // be a polyline.
  std::vector<cad::Point3f> vertices(std::size_t i = 0) const {
    const cad::PolylineGeometry& p = *entity(i).polyline();
    return {graph.points().begin() + p.first_point,
            graph.points().begin() + p.first_point + p.point_count};
  }
};

// The fields of an LWPOLYLINE body, each written when present.
struct LwBody {
  std::vector<Pt> points;
  std::vector<double> bulges;
  bool closed = false;
  std::optional<double> constant_width;
  std::optional<double> thickness;
  std::vector<std::uint32_t> vertex_ids;  // flag 0x400; stored from R2010 on
  std::vector<Pt> widths;
};

// An LWPOLYLINE body; R14 stores every vertex raw, later versions the first.
Fixture lw_body(LwBody body, DwgVersion version = DwgVersion::r2000) {
  // Flag bits follow the fields present: 0x200 closed, 0x4 constant width, 0x2 thickness, 0x10
  // bulges, 0x400 ids, 0x20 widths. The counts come in the order points, bulges, ids, widths, then
  // the data in the same order. The id flag is set whatever the version, but its count and values
  // are written only from R2010, which the "id flag before R2010" case relies on.
  return [=](BitWriter& w) {
    const bool ids = !body.vertex_ids.empty();
    const bool stores_ids = ids && dwg::VersionFeatures(version).from_r2010;
    std::uint16_t flag = body.closed ? 0x200 : 0;
    if (body.constant_width) flag |= 0x4;
    if (body.thickness) flag |= 0x2;
    if (!body.bulges.empty()) flag |= 0x10;
    if (ids) flag |= 0x400;
    if (!body.widths.empty()) flag |= 0x20;
    w.write_bs(flag);
    if (body.constant_width) w.write_bd(*body.constant_width);
    if (body.thickness) w.write_bd(*body.thickness);
    w.write_bl(static_cast<std::uint32_t>(body.points.size()));
    if (!body.bulges.empty()) w.write_bl(static_cast<std::uint32_t>(body.bulges.size()));
    if (stores_ids) w.write_bl(static_cast<std::uint32_t>(body.vertex_ids.size()));
    if (!body.widths.empty()) w.write_bl(static_cast<std::uint32_t>(body.widths.size()));
    const std::vector<Pt>& points = body.points;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The first point is always two RDs (128 bits); later ones are DDs relative to the previous
      // value, which makes a run of repeated points cheap.
      if (i == 0 || version == DwgVersion::r14) {
        w.write_rd(points[i].x);
        w.write_rd(points[i].y);
      } else {
        w.write_dd(points[i].x, points[i - 1].x);
        w.write_dd(points[i].y, points[i - 1].y);
      }
    }
    for (const double b : body.bulges) w.write_bd(b);
    if (stores_ids) {
      for (const std::uint32_t id : body.vertex_ids) w.write_bl(id);
    }
    // Each width pair is written as two BDs.
    for (const Pt& width : body.widths) w.write_2bd(width.x, width.y);
  };
}

Fixture lw_polyline(std::vector<Pt> points, std::vector<double> bulges, bool closed,
                    DwgVersion version = DwgVersion::r2000) {
  return lw_body({points, bulges, closed, {}, {}, {}, {}}, version);
}

// A header whose point count is `np`, followed by a few bytes only.
Fixture lw_count_only(std::uint32_t np) {
  // Flag 0 and a point count, then a single raw pair: any np above 1 claims more points than the
  // data holds.
  return [=](BitWriter& w) {
    w.write_bs(0);
    w.write_bl(np);
    w.write_rd(1.0);
    w.write_rd(2.0);
  };
}

// The header of a polyline with vertex identifiers, whose count is `ids`.
Fixture lw_id_count_only(std::uint32_t ids) {
  // Writes the id count with no version check, so it suits only versions from R2010, the one it is
  // used with; one point is claimed and given.
  return [=](BitWriter& w) {
    w.write_bs(0x400);
    w.write_bl(1);
    w.write_bl(ids);
    w.write_rd(1.0);
    w.write_rd(2.0);
  };
}

// R14 reads raw points and later versions DD-coded ones; all three must give back the same five
// points, three bulges and the closed flag. Bounds are taken over the vertices: min x is 1, and
// max y is 7 from {7, 7}.
TEST(PolylineDecoders, LightweightPolylinesKeepVerticesBulgesAndClosedFlag) {
  const std::vector<Pt> points{{1, 2}, {1, 5}, {4, 5}, {4, 2}, {7, 7}};
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2018}) {
    SCOPED_TRACE(static_cast<int>(version));
    const DecodeRun run(&EntityDecoder::decode_lw_polyline,
                        lw_polyline(points, {0.5, 0, -1}, true, version), version);
    ASSERT_EQ(run.count(), 1u);
    const cad::Entity& e = run.entity();
    EXPECT_EQ(e.kind, cad::GeometryKind::lw_polyline);
    EXPECT_EQ(e.handle, 0x2Au);
    EXPECT_TRUE(e.polyline()->closed);
    EXPECT_EQ(e.polyline()->bulges, (std::vector<float>{0.5f, 0.0f, -1.0f}));
    const std::vector<cad::Point3f> v = run.vertices();
    ASSERT_EQ(v.size(), points.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].x, points[i].x);
      EXPECT_EQ(v[i].y, points[i].y);
    }
    EXPECT_EQ(e.bounds.min.x, 1.0f);
    EXPECT_EQ(e.bounds.max.y, 7.0f);
  }
}

// Every optional field is read in full: the vertices and bulges come out
// right and the read ends at the end of the body.
TEST(PolylineDecoders, LightweightPolylinesReadEveryOptionalField) {
  const std::vector<Pt> points{{24.25, 11.5}, {10.5, 11.5}, {10.5, 19.75}, {7.125, 19.75}};
  const std::vector<double> bulges{0.25, 0, -0.5, 1};
  const std::vector<std::uint32_t> ids{13, 14, 0x12345678, 15};
  const std::vector<Pt> widths{{0.5, 0.5}, {0, 1}, {1, 0}, {2, 2}};
  struct Case {
    const char* name;
    LwBody body;
    DwgVersion version;
  };
  const Case cases[] = {
      // Thickness 10, closed, as handle 0x21E of a 2018 sample.
      {"thickness", {points, {}, true, {}, 10.0, {}, {}}, DwgVersion::r2018},
      {"thickness before R2007", {points, {}, true, {}, 10.0, {}, {}}, DwgVersion::r2000},
      {"constant width and thickness", {points, {}, false, 0.15, 2.5, {}, {}}, DwgVersion::r2004},
      {"vertex ids then widths", {points, bulges, false, {}, {}, ids, widths}, DwgVersion::r2010},
      {"vertex ids, R2018", {points, {}, true, {}, {}, ids, {}}, DwgVersion::r2018},
      {"widths without ids", {points, bulges, false, {}, {}, {}, widths}, DwgVersion::r2010},
      {"id flag before R2010", {points, bulges, false, {}, {}, ids, widths}, DwgVersion::r2007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeRun run(&EntityDecoder::decode_lw_polyline, lw_body(c.body, c.version), c.version);
    ASSERT_EQ(run.count(), 1u);
    // An early stop or an overrun here would mean a field was skipped, or read when absent, such
    // as the ids that R2007 flags but doesn't store.
    EXPECT_EQ(run.end, run.bits);
    EXPECT_EQ(run.entity().polyline()->closed, c.body.closed);
    const std::vector<cad::Point3f> v = run.vertices();
    ASSERT_EQ(v.size(), points.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].x, points[i].x);
      EXPECT_EQ(v[i].y, points[i].y);
    }
    EXPECT_EQ(run.entity().polyline()->bulges.size(), c.body.bulges.size());
  }
}

// Each case follows a good polyline of two points: a rejected one adds no
// entity and leaves the pool as the good one left it.
TEST(PolylineDecoders, LightweightPolylinesRejectBadCountsAndCoordinates) {
  const std::vector<Pt> points{{0, 0}, {3, 4}};
  struct Case {
    const char* name;
    Fixture fixture;
    DwgVersion version;
    unsigned cut;
    std::size_t points_added;  // 0: rejected
    DecodeOutcome outcome;
  };
  const Case cases[] = {
      {"coordinate 1e9 is kept", lw_polyline({{0, 0}, {1e9, 0}}, {}, false), DwgVersion::r2000, 0,
       2, DecodeOutcome::decoded},
      {"coordinate 1.1e9 is rejected", lw_polyline({{0, 0}, {5, 0}, {1.1e9, 0}}, {}, false),
       DwgVersion::r2000, 0, 0, DecodeOutcome::implausible_value},
      {"no vertices", lw_polyline({}, {}, false), DwgVersion::r2000, 0, 0, DecodeOutcome::empty},
      {"truncated", lw_polyline(points, {}, false), DwgVersion::r2000, 1, 0,
       DecodeOutcome::read_past_end},
      {"truncated in the vertex ids",
       lw_body({points, {}, false, {}, {}, {7, 8}, {}}, DwgVersion::r2018), DwgVersion::r2018, 1, 0,
       DecodeOutcome::read_past_end},
      {"count above the limit", lw_count_only(10'000'001), DwgVersion::r2000, 0, 0,
       DecodeOutcome::point_count_out_of_range},
      {"id count above the limit", lw_id_count_only(10'000'001), DwgVersion::r2010, 0, 0,
       DecodeOutcome::count_out_of_range},
      {"count beyond the data", lw_count_only(10'000'000), DwgVersion::r2000, 0, 0,
       DecodeOutcome::read_past_end},
      {"id count beyond the data", lw_id_count_only(10'000'000), DwgVersion::r2010, 0, 0,
       DecodeOutcome::read_past_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good two-point polyline is decoded first, and each case is then decoded into the same
    // graph. A rejected case must leave the entity count at 1 and the pool exactly as the good one
    // left it, with no partial points such as the 0 and 5 read before 1.1e9.
    DecodeRun run(&EntityDecoder::decode_lw_polyline, lw_polyline(points, {}, false));
    const std::vector<cad::Point3f> before = run.graph.points();
    DecodeOutcome outcome = DecodeOutcome::decoded;
    // A lambda is used because the outcome is needed, and DecodeRun::decode ignores what the
    // method returns.
    run.decode(
        [&](EntityDecoder& decoder, const cad::Entity& tmpl, cad::EntitySink& sink,
            const dwg::VersionFeatures& version) {
          outcome = decoder.decode_lw_polyline(tmpl, sink, version);
        },
        c.fixture, c.version, c.cut);
    // Coordinates of 1e9 pass and 1.1e9 fail, so the plausibility bound lies between them. A point
    // count of 10,000,000 passes the count check and fails only on the data, while 10,000,001 is
    // out of range. Id counts have the same bound, with their own outcome.
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(run.count(), c.points_added == 0 ? 1u : 2u);
    const std::vector<cad::Point3f>& pool = run.graph.points();
    ASSERT_EQ(pool.size(), before.size() + c.points_added);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), pool.begin()));
  }
}

// The failure lines name each reason as they always have.
TEST(PolylineDecoders, LightweightPolylineFailureReasons) {
  // The id count's rejection shares count_out_of_range, whose reason text is bulge_width_bounds.
  EXPECT_STREQ(dwg::decode_outcome_reason(DecodeOutcome::point_count_unread), "num_points");
  EXPECT_STREQ(dwg::decode_outcome_reason(DecodeOutcome::point_count_out_of_range),
               "num_points_bounds");
  EXPECT_STREQ(dwg::decode_outcome_reason(DecodeOutcome::count_out_of_range), "bulge_width_bounds");
  EXPECT_STREQ(dwg::decode_outcome_reason(DecodeOutcome::read_past_end), "reader_error");
  EXPECT_STREQ(dwg::decode_outcome_reason(DecodeOutcome::empty), "empty_vertices");
}

// The pool is grown once, for no more points than the bits left can hold:
// a DD pair takes at least 4 bits, an RD pair 128.
TEST(PolylineDecoders, LightweightPolylinesReserveOnlyWhatTheirBitsHold) {
  // 100,000 equal points with a different last one keep the DD stream short while the count stays
  // large.
  std::vector<Pt> many(100'000, Pt{1, 2});
  many.back() = {3, 4};
  struct Case {
    const char* name;
    Fixture fixture;
    DwgVersion version;
    std::size_t stored;
  };
  const Case cases[] = {
      {"ten million claimed in 17 bytes", lw_count_only(10'000'000), DwgVersion::r2000, 0},
      {"ten million raw pairs claimed", lw_count_only(10'000'000), DwgVersion::r14, 0},
      {"100,000 repeated vertices", lw_polyline(many, {}, false), DwgVersion::r2000, many.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeRun run(&EntityDecoder::decode_lw_polyline, c.fixture, c.version);
    const std::vector<cad::Point3f>& pool = run.graph.points();
    EXPECT_EQ(pool.size(), c.stored);
    // A pair takes at least 4 bits when DD-coded and 128 raw in R14, so bits / pair_bits + 1
    // bounds any reservation the data can justify. Ten million claimed pairs cannot fit in the
    // fixture, so the pool must not be reserved for them.
    const std::uint64_t pair_bits = c.version == DwgVersion::r14 ? 128 : 4;
    EXPECT_LE(pool.capacity(), 1 + run.bits / pair_bits);
    if (c.stored != 0) {
      EXPECT_EQ(pool.capacity(), c.stored) << "reserved once, exactly";
    }
  }
}

using ClassicRun = testsupport::DispatchRun;

// A POLYLINE_2D body; from R2004 the owned-object count follows.
Fixture polyline_2d(std::uint16_t flags, std::optional<std::uint32_t> owned = {}) {
  // A header body: flags, then zeroed fields and a BE-coded 0,0,1 extrusion. Flag 1 makes the
  // polyline closed, as SeqendAddsThePolylineOfItsHeader checks.
  return [=](BitWriter& w) {
    w.write_bs(flags);
    w.write_bs(0);
    w.write_bd(0);
    w.write_bd(0);
    w.write_bt(0);
    w.write_bd(0);
    w.write_be(0, 0, 1);
    if (owned) w.write_bl(*owned);
  };
}

Fixture vertex_2d(double x, double y, double bulge) {
  return [=](BitWriter& w) {
    // A vertex body: flags, a point with z 0, a start width, the bulge, and a last BD written as
    // 0.
    w.write_rc(0);
    w.write_3bd(x, y, 0);
    w.write_bd(-1.0);  // a negative start width has no end width
    w.write_bd(bulge);
    w.write_bd(0);
  };
}

void write_nothing(BitWriter&) {}

// Object types 15, 10 and 6 carry header, vertex and SEQEND bodies here, and each vertex names
// 0x40 as its owner. The polyline takes the header's handle, and each vertex contributes its bulge
// in order.
TEST(PolylineDecoders, SeqendAddsThePolylineOfItsHeader) {
  ClassicRun run;
  run.object(15, 0x40, polyline_2d(1));
  run.object(10, 0x41, vertex_2d(0, 0, 0.5), 0x40);
  run.object(10, 0x42, vertex_2d(2, 0, 0), 0x40);
  run.object(10, 0x43, vertex_2d(2, 2, 1), 0x40);
  // Vertices alone add nothing; the entity appears only when the SEQEND arrives.
  EXPECT_EQ(run.graph.entity_count(), 0u);
  run.object(6, 0x44, write_nothing, 0x40);
  ASSERT_EQ(run.graph.entity_count(), 1u);
  const cad::Entity& e = run.graph.entities()[0];
  EXPECT_EQ(e.kind, cad::GeometryKind::polyline);
  EXPECT_EQ(e.handle, 0x40u);
  EXPECT_EQ(e.layer, 0x40);
  EXPECT_TRUE(e.polyline()->closed);
  EXPECT_EQ(e.polyline()->point_count, 3);
  EXPECT_EQ(e.polyline()->bulges, (std::vector<float>{0.5f, 0.0f, 1.0f}));
  EXPECT_EQ(run.context.dispatch.entities_decoded_by_type[10], 3u);
}

TEST(PolylineDecoders, ClassicPolylineEdgeCases) {
  // Object types, handles and the owners their streams name; a header here
  // lists no parts, so it is added at its SEQEND.
  struct Step {
    std::int32_t type;
    std::uint64_t handle, owner;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::size_t added;
    std::uint64_t unjoined;        // vertices counted as failures
    std::uint64_t failed_headers;  // headers that added nothing
  };
  const Case cases[] = {
      {"one vertex adds nothing", {{15, 0x40, 0}, {10, 0x41, 0x40}, {6, 0x42, 0x40}}, 0, 0, 1},
      {"no vertex adds nothing", {{15, 0x40, 0}, {6, 0x42, 0x40}}, 0, 0, 1},
      {"vertices no header owns are no points",
       {{15, 0x40, 0}, {10, 0x41, 0x99}, {10, 0x42, 0}},
       0,
       2,
       1},
      {"a header whose SEQEND never comes is not added",
       {{15, 0x40, 0}, {10, 0x41, 0x40}, {10, 0x42, 0x40}},
       0,
       2,
       1},
      {"a vertex after its added polyline joins nothing",
       {{15, 0x40, 0}, {10, 0x41, 0x40}, {10, 0x42, 0x40}, {6, 0x43, 0x40}, {10, 0x44, 0x40}},
       1,
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClassicRun run;
    for (const Step& step : c.steps) {
      // Headers get an open polyline_2d body, vertices a body whose x is their own handle, and
      // SEQENDs an empty body.
      const Fixture fixture = step.type == 15   ? polyline_2d(0)
                              : step.type == 10 ? vertex_2d(static_cast<double>(step.handle), 0, 0)
                                                : Fixture(write_nothing);
      run.object(step.type, step.handle, fixture, step.owner);
    }
    // Cases that never reach a SEQEND are judged only after finish().
    run.finish();
    // A header that made nothing stays as a placeholder.
    EXPECT_EQ(run.graph.entity_count(), c.added + c.failed_headers);
    const dwg::TypeCountMap& decoded = run.context.dispatch.entities_decoded_by_type;
    // Failures are counted under the type plus 10000: 10010 for vertices that joined no polyline,
    // 10015 for headers that added nothing. The header is counted as decoded under 15 only when it
    // added its polyline.
    EXPECT_EQ(decoded.count(10010) != 0 ? decoded.at(10010) : 0, c.unjoined);
    EXPECT_EQ(decoded.count(10015) != 0 ? decoded.at(10015) : 0, c.failed_headers);
    EXPECT_EQ(decoded.count(15) != 0 ? decoded.at(15) : 0, 1 - c.failed_headers);
  }
}

// Classic polylines through the object loop, whose vertex and SEQEND
// streams name their header.
enum class Piece { header, broken_header, vertex, seqend, line };

struct LoopObject {
  Piece piece;
  std::uint64_t handle;
  std::uint64_t owner = 0;                   // of a vertex or SEQEND
  std::vector<std::uint64_t> vertices = {};  // that a header lists
  std::uint64_t seqend = 0;                  // that a header lists
};

constexpr std::uint64_t kLoopLayer = 0x10;

// A graphic object: common data, `data`, and a stream of `owner`, the layer
// and the type's own handles.
testsupport::ObjectParts loop_object(DwgVersion version, std::uint16_t type, std::uint64_t handle,
                                     std::uint64_t owner, const Fixture& data,
                                     const std::vector<std::uint64_t>& own = {}) {
  testsupport::ObjectParts parts = testsupport::object_start(version, type, handle, true);
  testsupport::write_entity_common(version, parts.after_size);
  data(parts.after_size);
  // Handle codes: 4 for the owner and for each owned handle, 3 for the extension dictionary
  // written as 0 outside R2004, and 5 for the layer.
  parts.handles.write_handle(4, owner);
  // From R2004 the common data says no extension dictionary is stored.
  if (version != DwgVersion::r2004) parts.handles.write_handle(3, 0);
  parts.handles.write_handle(5, kLoopLayer);
  for (const std::uint64_t h : own) parts.handles.write_handle(4, h);
  return parts;
}

// A header lists its first and last vertex, from R2004 every vertex, then
// its SEQEND.
testsupport::ObjectParts header_object(DwgVersion version, const LoopObject& o) {
  // Only R2004 lists every vertex; R14 and R2000 both take the first and last, so the vertex list
  // must not be empty. The owned count is passed only for R2004, and the header is owned by
  // kLineOwner.
  const bool r2004 = version == DwgVersion::r2004;
  std::vector<std::uint64_t> own = o.vertices;
  if (!r2004) own = {o.vertices.front(), o.vertices.back()};
  own.push_back(o.seqend);
  const std::optional<std::uint32_t> owned =
      r2004 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(o.vertices.size()))
            : std::nullopt;
  return loop_object(version, 15, o.handle, testsupport::kLineOwner, polyline_2d(0, owned), own);
}

testsupport::ObjectParts piece_object(DwgVersion version, const LoopObject& o) {
  switch (o.piece) {
    case Piece::header:
      return header_object(version, o);
    case Piece::broken_header: {
      // Its flags only: the decoder reads past its data.
      testsupport::ObjectParts parts = testsupport::object_start(version, 15, o.handle, true);
      testsupport::write_entity_common(version, parts.after_size);
      parts.after_size.write_bs(0);
      // Only the owner handle follows: no layer and no owned handles are written.
      parts.handles.write_handle(4, testsupport::kLineOwner);
      return parts;
    }
    case Piece::vertex:
      // The vertex's x is its own handle, so added() shows which vertices joined which polyline
      // and in what order.
      return loop_object(version, 10, o.handle, o.owner,
                         vertex_2d(static_cast<double>(o.handle), 1, 0));
    case Piece::seqend:
      return loop_object(version, 6, o.handle, o.owner, write_nothing);
    case Piece::line:
      // Lines fall out of the switch to the plain line object below.
      break;
  }
  return testsupport::line_object(version, o.handle, 0, 0, 1, 1);
}

// Each entity's handle and, for a polyline, its vertices' x, which is the
// handle of the vertex object.
using Added = std::vector<std::pair<std::uint64_t, std::vector<float>>>;

struct LoopRun {
  dwg::DwgParser parser;
  cad::SceneGraph graph;

  // The image places each object under its handle. The parser gets the data, the handle offsets
  // and a locator over its own sections, then reads every object. parse_objects must return 0 even
  // in the failure cases, where the problems show up as diagnostics instead.
  LoopRun(DwgVersion version, const std::vector<LoopObject>& objects) {
    testsupport::ObjectImage image;
    for (const LoopObject& o : objects) image.add(o.handle, piece_object(version, o));
    parser.set_version(version);
    parser.sections.object_data = image.data;
    parser.sections.handle_offsets = image.handle_offsets();
    parser.locator = std::make_unique<dwg::ObjectLocator>(version, &parser.sections);
    EXPECT_EQ(parser.parse_objects(graph).code, 0);
  }

  Added added() const {
    Added out;
    for (const cad::Entity& e : graph.entities()) {
      std::vector<float> xs;
      // Entities that aren't polylines, such as lines and placeholders, get an empty list.
      if (const cad::PolylineGeometry* p = e.polyline()) {
        for (std::int32_t i = 0; i < p->point_count; ++i) {
          xs.push_back(graph.points()[static_cast<std::size_t>(p->first_point + i)].x);
        }
      }
      out.emplace_back(e.handle, xs);
    }
    return out;
  }

  // Graphic objects counted as not decoded, and so skipped.
  std::int64_t failures() const {
    for (const cad::Diagnostic& d : graph.diagnostics()) {
      if (d.code == "dwg_entity_decode_failed") return d.count;
    }
    return 0;
  }
};

struct LoopCase {
  const char* name;
  std::vector<LoopObject> objects;
  Added added;
  std::int64_t failures;
};

void check_loop_cases(const std::vector<LoopCase>& cases) {
  // Every case runs at R14, R2000 and R2004, which differ in how headers list their vertices and
  // in the extension-dictionary handle.
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2004}) {
    for (const LoopCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", version " << static_cast<int>(version));
      const LoopRun run(version, c.objects);
      EXPECT_EQ(run.added(), c.added);
      EXPECT_EQ(run.failures(), c.failures);
      // A polyline is owned where its header is, not by it.
      for (const cad::Entity& e : run.graph.entities()) {
        EXPECT_EQ(e.owner_handle, testsupport::kLineOwner);
      }
    }
  }
}

TEST(ClassicPolylineLoop, VerticesJoinTheHeaderThatOwnsThem) {
  using P = Piece;
  check_loop_cases({
      {"two interleaved polylines",
       {{P::header, 0x40, 0, {0x42, 0x44}, 0x46},
        {P::header, 0x41, 0, {0x43, 0x45}, 0x47},
        {P::vertex, 0x42, 0x40},
        {P::vertex, 0x43, 0x41},
        {P::vertex, 0x44, 0x40},
        {P::vertex, 0x45, 0x41},
        {P::seqend, 0x46, 0x40},
        {P::seqend, 0x47, 0x41}},
       {{0x40, {0x42, 0x44}}, {0x41, {0x43, 0x45}}},
       0},
      {"a vertex after its SEQEND: added once it is read",
       {{P::header, 0x40, 0, {0x41, 0x42, 0x50}, 0x43},
        {P::vertex, 0x41, 0x40},
        {P::vertex, 0x42, 0x40},
        {P::seqend, 0x43, 0x40},
        {P::line, 0x44},
        {P::vertex, 0x50, 0x40},
        {P::line, 0x51}},
       {{0x44, {}}, {0x40, {0x41, 0x42, 0x50}}, {0x51, {}}},
       0},
      {"a SEQEND before all vertices",
       {{P::header, 0x40, 0, {0x42, 0x43}, 0x41},
        {P::seqend, 0x41, 0x40},
        {P::vertex, 0x42, 0x40},
        {P::vertex, 0x43, 0x40},
        {P::line, 0x44}},
       {{0x40, {0x42, 0x43}}, {0x44, {}}},
       0},
      {"parts whose streams name no owner join the header listing them",
       {{P::header, 0x40, 0, {0x41, 0x42}, 0x43},
        {P::vertex, 0x41, 0},
        {P::vertex, 0x42, 0},
        {P::seqend, 0x43, 0},
        {P::line, 0x44}},
       {{0x40, {0x41, 0x42}}, {0x44, {}}},
       0},
      {"a vertex before its header: added at the end",
       {{P::vertex, 0x3F, 0x40},
        {P::header, 0x40, 0, {0x3F, 0x41}, 0x42},
        {P::vertex, 0x41, 0x40},
        {P::seqend, 0x42, 0x40},
        {P::line, 0x43}},
       {{0x43, {}}, {0x40, {0x3F, 0x41}}},
       0},
  });
}

// A header that makes nothing stays as a placeholder, without points.
TEST(ClassicPolylineLoop, VerticesNoDecodedHeaderOwnsAreSkippedNotPoints) {
  using P = Piece;
  // The broken header stays as an empty placeholder, and three objects are counted as failures. A
  // vertex owned by 0x99, which is no header, adds nothing and is one failure. A header without
  // its SEQEND is left as a placeholder after the line, failing along with its two vertices.
  check_loop_cases({
      {"a header that fails to decode",
       {{P::broken_header, 0x40},
        {P::vertex, 0x41, 0x40},
        {P::vertex, 0x42, 0x40},
        {P::seqend, 0x43, 0x40},
        {P::line, 0x44}},
       {{0x40, {}}, {0x44, {}}},
       3},
      {"an owner that is no header", {{P::vertex, 0x41, 0x99}, {P::line, 0x42}}, {{0x42, {}}}, 1},
      {"a header whose SEQEND never comes: it and its vertices",
       {{P::header, 0x40, 0, {0x41, 0x42}, 0x43},
        {P::vertex, 0x41, 0x40},
        {P::vertex, 0x42, 0x40},
        {P::line, 0x44}},
       {{0x44, {}}, {0x40, {}}},
       3},
  });
}

struct ControlPoint {
  double x, y, weight;
};

// Writes a spline body: 1 and the degree as BLs, the rational bit, two more bits and two BDs, then
// the knot and control point counts, the weighted bit, the knots, and each point with its weight.
// A nonzero claimed_knots replaces the real knot count, so the body can claim more knots than it
// holds.
Fixture control_spline(std::uint32_t degree, std::vector<double> knots,
                       std::vector<ControlPoint> points, std::uint32_t claimed_knots = 0) {
  return [=](BitWriter& w) {
    w.write_bl(1);
    w.write_bl(degree);
    w.write_b(true);  // rational
    w.write_b(false);
    w.write_b(false);
    w.write_bd(0);
    w.write_bd(0);
    w.write_bl(claimed_knots != 0 ? claimed_knots : static_cast<std::uint32_t>(knots.size()));
    w.write_bl(static_cast<std::uint32_t>(points.size()));
    w.write_b(true);  // weighted
    for (const double k : knots) w.write_bd(k);
    for (const ControlPoint& p : points) {
      w.write_3bd(p.x, p.y, 0);
      w.write_bd(p.weight);
    }
  };
}

TEST(PolylineDecoders, SplinesKeepTheirControlPoints) {
  const std::vector<double> knots{0, 0, 1, 1};
  const DecodeRun run(&EntityDecoder::decode_spline,
                      control_spline(3, knots, {{0, 0, 2}, {1.5e8, 0, 3}, {1e8, 1, -1}}));
  ASSERT_EQ(run.count(), 1u);
  const cad::SplineGeometry& s = *std::get<5>(run.entity().geometry).get();
  EXPECT_EQ(s.degree, 3);
  EXPECT_TRUE(s.rational);
  EXPECT_EQ(s.knots, (std::vector<float>{0, 0, 1, 1}));
  ASSERT_EQ(s.control_points.size(), 2u) << "1.5e8 is skipped, its weight still read";
  EXPECT_EQ(s.control_points[1].x, 1e8f);
  // The kept points are the first and third; the third's weight of -1 is stored as 1.
  EXPECT_EQ(s.weights, (std::vector<float>{2.0f, 1.0f}));
  // Degree 33 is rejected and adds no entity, as is a claim of 100,000 knots with one written.
  EXPECT_EQ(
      DecodeRun(&EntityDecoder::decode_spline, control_spline(33, knots, {{0, 0, 1}, {1, 1, 1}}))
          .count(),
      0u);
  EXPECT_EQ(DecodeRun(&EntityDecoder::decode_spline,
                      control_spline(3, {0}, {{0, 0, 1}, {1, 1, 1}}, 100'000))
                .count(),
            0u)
      << "knots claimed beyond the data";
}

// An MLINE body: `vertices` points, two lines with offsets 0.5 and -0.5.
Fixture mline(std::vector<Pt> vertices, std::uint16_t flags) {
  return [=](BitWriter& w) {
    w.write_bd(2.0);  // scale
    w.write_rc(0);
    w.write_3bd(vertices.empty() ? 0 : vertices[0].x, vertices.empty() ? 0 : vertices[0].y, 0);
    w.write_3bd(0, 0, 1);
    w.write_bs(flags);
    w.write_rc(2);
    w.write_bs(static_cast<std::uint16_t>(vertices.size()));
    for (const Pt& v : vertices) {
      w.write_3bd(v.x, v.y, 0);
      w.write_3bd(1, 0, 0);
      w.write_3bd(0, 1, 0);
      for (const double offset : {1.0, -1.0}) {
        w.write_bs(2);
        w.write_bd(offset);
        w.write_bd(0);
        w.write_bs(0);
      }
    }
  };
}

TEST(PolylineDecoders, MultilinesKeepVerticesAndLineOffsets) {
  // Flags 3 give a closed multiline, and half_vertex_count is 1.5, half of the 3 vertices. A
  // single vertex with flags 1 is rejected, and so are two vertices cut short by one bit.
  const DecodeRun run(&EntityDecoder::decode_mline, mline({{1, 2}, {5, 2}, {5, 6}}, 3));
  ASSERT_EQ(run.count(), 1u);
  const cad::MLineGeometry& m = *std::get<19>(run.entity().geometry).get();
  EXPECT_EQ(m.point_count, 3);
  EXPECT_EQ(run.graph.points()[static_cast<std::size_t>(m.first_point) + 2].y, 6.0f);
  EXPECT_EQ(m.line_count, 2);
  EXPECT_EQ(m.line_offsets, (std::vector<float>{1.0f, -1.0f}));
  EXPECT_EQ(m.scale, 2.0f);
  EXPECT_TRUE(m.closed);
  EXPECT_EQ(m.half_vertex_count, 1.5f);
  EXPECT_EQ(DecodeRun(&EntityDecoder::decode_mline, mline({{1, 2}}, 1)).count(), 0u);
  EXPECT_EQ(
      DecodeRun(&EntityDecoder::decode_mline, mline({{1, 2}, {5, 2}}, 1), DwgVersion::r2000, 1)
          .count(),
      0u);
}

}  // namespace polyline_test
