#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/parse_state.h"
#include "dwg/entities/pending_polyline.h"
#include "tests/support/bit_writer.h"
#include "tests/support/decoder_fixture.h"
#include "tests/support/dispatch_run.h"

namespace polyline_test {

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

  DecodeRun(Decode method, const Fixture& fixture, DwgVersion version = DwgVersion::r2000,
            unsigned cut = 0) {
    decode(method, fixture, version, cut);
  }

  void decode(Decode method, const Fixture& fixture, DwgVersion version = DwgVersion::r2000,
              unsigned cut = 0) {
    BitWriter w;
    fixture(w);
    const std::vector<std::uint8_t> bytes = w.bytes();
    dwg::BitReader reader(bytes.data(), bytes.size());
    bits = w.bit_size() - cut;
    reader.set_limit(bits);
    cad::Entity tmpl;
    tmpl.handle = 0x2A;
    EntityDecoder decoder(reader);
    (decoder.*method)(tmpl, graph, dwg::VersionFeatures(version));
    end = reader.position();
  }

  std::size_t count() const { return graph.entity_count(); }
  const cad::Entity& entity(std::size_t i = 0) const { return graph.entities()[i]; }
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
    for (const Pt& width : body.widths) w.write_2bd(width.x, width.y);
  };
}

Fixture lw_polyline(std::vector<Pt> points, std::vector<double> bulges, bool closed,
                    DwgVersion version = DwgVersion::r2000) {
  return lw_body({points, bulges, closed, {}, {}, {}, {}}, version);
}

// A header whose point count is `np`, followed by a few bytes only.
Fixture lw_count_only(std::uint32_t np) {
  return [=](BitWriter& w) {
    w.write_bs(0);
    w.write_bl(np);
    w.write_rd(1.0);
    w.write_rd(2.0);
  };
}

// The header of a polyline with vertex identifiers, whose count is `ids`.
Fixture lw_id_count_only(std::uint32_t ids) {
  return [=](BitWriter& w) {
    w.write_bs(0x400);
    w.write_bl(1);
    w.write_bl(ids);
    w.write_rd(1.0);
    w.write_rd(2.0);
  };
}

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
  };
  const Case cases[] = {
      {"coordinate 1e9 is kept", lw_polyline({{0, 0}, {1e9, 0}}, {}, false), DwgVersion::r2000, 0,
       2},
      {"coordinate 1.1e9 is rejected", lw_polyline({{0, 0}, {5, 0}, {1.1e9, 0}}, {}, false),
       DwgVersion::r2000, 0, 0},
      {"no vertices", lw_polyline({}, {}, false), DwgVersion::r2000, 0, 0},
      {"truncated", lw_polyline(points, {}, false), DwgVersion::r2000, 1, 0},
      {"truncated in the vertex ids",
       lw_body({points, {}, false, {}, {}, {7, 8}, {}}, DwgVersion::r2018), DwgVersion::r2018, 1,
       0},
      {"count above the limit", lw_count_only(10'000'001), DwgVersion::r2000, 0, 0},
      {"id count above the limit", lw_id_count_only(10'000'001), DwgVersion::r2010, 0, 0},
      {"count beyond the data", lw_count_only(10'000'000), DwgVersion::r2000, 0, 0},
      {"id count beyond the data", lw_id_count_only(10'000'000), DwgVersion::r2010, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeRun run(&EntityDecoder::decode_lw_polyline, lw_polyline(points, {}, false));
    const std::vector<cad::Point3f> before = run.graph.points();
    run.decode(&EntityDecoder::decode_lw_polyline, c.fixture, c.version, c.cut);
    EXPECT_EQ(run.count(), c.points_added == 0 ? 1u : 2u);
    const std::vector<cad::Point3f>& pool = run.graph.points();
    ASSERT_EQ(pool.size(), before.size() + c.points_added);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), pool.begin()));
  }
}

// The pool is grown once, for no more points than the bits left can hold:
// a DD pair takes at least 4 bits, an RD pair 128.
TEST(PolylineDecoders, LightweightPolylinesReserveOnlyWhatTheirBitsHold) {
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
    const std::uint64_t pair_bits = c.version == DwgVersion::r14 ? 128 : 4;
    EXPECT_LE(pool.capacity(), 1 + run.bits / pair_bits);
    if (c.stored != 0) {
      EXPECT_EQ(pool.capacity(), c.stored) << "reserved once, exactly";
    }
  }
}

using ClassicRun = testsupport::DispatchRun;

Fixture polyline_2d(std::uint16_t flags) {
  return [=](BitWriter& w) {
    w.write_bs(flags);
    w.write_bs(0);
    w.write_bd(0);
    w.write_bd(0);
    w.write_bt(0);
    w.write_bd(0);
    w.write_be(0, 0, 1);
  };
}

Fixture vertex_2d(double x, double y, double bulge) {
  return [=](BitWriter& w) {
    w.write_rc(0);
    w.write_3bd(x, y, 0);
    w.write_bd(-1.0);  // a negative start width has no end width
    w.write_bd(bulge);
    w.write_bd(0);
  };
}

Fixture polyline_3d() {
  return [](BitWriter& w) {
    w.write_rc(0);
    w.write_rc(0);
  };
}

Fixture vertex_3d(double x, double y, double z) {
  return [=](BitWriter& w) {
    w.write_rc(0x20);
    w.write_3bd(x, y, z);
  };
}

void write_nothing(BitWriter&) {}

TEST(PolylineDecoders, SeqendAddsThePolylineOfItsHeader) {
  ClassicRun run;
  run.object(15, 0x40, polyline_2d(1));
  run.object(10, 0x41, vertex_2d(0, 0, 0.5));
  run.object(10, 0x42, vertex_2d(2, 0, 0));
  run.object(10, 0x43, vertex_2d(2, 2, 1));
  EXPECT_EQ(run.graph.entity_count(), 0u);
  run.object(6, 0x44, write_nothing);
  ASSERT_EQ(run.graph.entity_count(), 1u);
  const cad::Entity& e = run.graph.entities()[0];
  EXPECT_EQ(e.kind, cad::GeometryKind::polyline);
  EXPECT_EQ(e.handle, 0x40u);
  EXPECT_EQ(e.layer, 0x40);
  EXPECT_TRUE(e.polyline()->closed);
  EXPECT_EQ(e.polyline()->point_count, 3);
  EXPECT_EQ(e.polyline()->bulges, (std::vector<float>{0.5f, 0.0f, 1.0f}));
  EXPECT_FALSE(run.context.pending_polyline.active);
  EXPECT_EQ(run.context.dispatch.entities_decoded_by_type[10], 3u);
}

TEST(PolylineDecoders, SeqendBeforeItsVerticesEndsAfterTheLastVertex) {
  ClassicRun run;
  run.object(16, 0x50, polyline_3d());
  run.object(6, 0x51, write_nothing);
  run.object(11, 0x52, vertex_3d(1, 2, 3));
  run.object(11, 0x53, vertex_3d(4, 5, 6));
  dwg::PendingPolyline2D& pending = run.context.pending_polyline;
  EXPECT_EQ(run.graph.entity_count(), 0u);
  EXPECT_FALSE(dwg::ends_pending_polyline(pending, 11));
  ASSERT_TRUE(dwg::ends_pending_polyline(pending, 19));
  dwg::finish_pending_polyline(pending, run.graph);
  ASSERT_EQ(run.graph.entity_count(), 1u);
  const cad::Entity& e = run.graph.entities()[0];
  EXPECT_EQ(e.handle, 0x50u);
  EXPECT_EQ(e.polyline()->point_count, 2);
  const cad::Point3f& last =
      run.graph.points()[static_cast<std::size_t>(e.polyline()->first_point) + 1];
  EXPECT_EQ(last.z, 6.0f);
  EXPECT_FALSE(pending.active);
}

TEST(PolylineDecoders, ClassicPolylineEdgeCases) {
  {
    SCOPED_TRACE("one vertex adds nothing");
    ClassicRun run;
    run.object(15, 0x40, polyline_2d(0));
    run.object(10, 0x41, vertex_2d(0, 0, 0));
    run.object(6, 0x42, write_nothing);
    EXPECT_EQ(run.graph.entity_count(), 0u);
    EXPECT_FALSE(run.context.pending_polyline.active);
  }
  {
    SCOPED_TRACE("a second header discards the first one's vertices");
    ClassicRun run;
    run.object(15, 0x40, polyline_2d(0));
    run.object(10, 0x41, vertex_2d(0, 0, 0));
    run.object(15, 0x42, polyline_2d(0));
    run.object(10, 0x43, vertex_2d(1, 1, 0));
    run.object(10, 0x44, vertex_2d(2, 1, 0));
    run.object(6, 0x45, write_nothing);
    ASSERT_EQ(run.graph.entity_count(), 1u);
    EXPECT_EQ(run.graph.entities()[0].handle, 0x42u);
    EXPECT_EQ(run.graph.entities()[0].polyline()->point_count, 2);
  }
  {
    SCOPED_TRACE("a 2D vertex outside a polyline is a point");
    ClassicRun run;
    run.object(10, 0x41, vertex_2d(3, 4, 0));
    ASSERT_EQ(run.graph.entity_count(), 1u);
    EXPECT_EQ(run.graph.entities()[0].point()->position.x, 3.0f);
  }
}

struct ControlPoint {
  double x, y, weight;
};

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
  EXPECT_EQ(s.weights, (std::vector<float>{2.0f, 1.0f}));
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
