/*
 * Checks the hatch decoder against hatches built bit by bit. write_hatch serialises a Hatch
 * description: a gradient block from R2004, elevation, extrusion, pattern name, fill flag,
 * boundary paths, style, pattern settings, an optional pixel size and seed points. decode_bits
 * reads it back with decode_hatch under a bit limit. A decode that succeeds must stop exactly at
 * that limit, so any misread field shows as a failure. Path and edge builders return closures, so
 * cases compose them freely. Later tests cover tessellated rings and the writer's output
 * coordinates, counts that exceed a limit or the remaining bits, truncation at every bit, and
 * tessellate_hatch_arc on its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "cad/hatch_outline.h"
#include "cad/hatch_tessellation.h"
#include "cad/model_budget.h"
#include "cad/scene_graph.h"
#include "dwg/entities/entity_dispatcher.h"
#include "tests/export/writer_drawing.h"
#include "tests/support/bit_writer.h"

namespace hatch_test {

using cad::Point3f;
using dwg::DwgVersion;
using testsupport::BitWriter;

using Writes = std::function<void(BitWriter&)>;

constexpr double kPi = 3.14159265358979323846;
// Used to check that NaN geometry is rejected.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Xy {
  double x, y;
};

// A hatch as the drawings store it after the common entity data.
struct Hatch {
  // Decides whether the gradient block is written, and, in spline edges, whether fit-point fields
  // follow.
  DwgVersion version = DwgVersion::r2000;
  // R2004 and later: the gradient block; empty writes one of a plain fill.
  Writes gradient;
  // −1 mirrors the object frame, negating x in the ring.
  double extrusion_z = 1.0;
  // Picks the name SOLID or ANSI31 and the fill bit; only a non-solid hatch writes pattern
  // settings.
  bool solid = true;
  std::vector<Writes> paths;
  // Lets a case store more paths than it writes, to exercise count limits.
  std::optional<std::uint32_t> path_count;  // the stored count, when not the paths'
  // Written after the pattern when a path is derived.
  bool pixel_size = false;
  Writes pattern_lines;  // the pattern-line count and lines of a pattern fill
  // Stored seed count; at most four seed points are written, so a larger count claims bits that
  // are not there.
  std::uint32_t seeds = 1;
};

// The stored count is separate from the colours written, so a case can claim more colours than
// follow. The fixed angle 0.5, shift 0.25, single-colour 1 and tint 0.75 are what the gradient
// test reads back.
Writes gradient_block(std::uint32_t is_gradient, std::vector<std::uint32_t> rgbs,
                      std::uint32_t stored_count) {
  return [=](BitWriter& w) {
    w.write_bl(is_gradient);
    w.write_bl(0);  // reserved
    w.write_bd(0.5);
    w.write_bd(0.25);
    w.write_bl(1);
    w.write_bd(0.75);
    w.write_bl(stored_count);
    for (std::size_t i = 0; i < rgbs.size(); ++i) {
      w.write_bd(static_cast<double>(i));
      // Each colour is a double and a CMC written with method 3 and the given value.
      w.write_cmc(3, 0, rgbs[i]);
    }
    w.write_tv("LINEAR");
  };
}

// Stores a count that matches the colours actually written.
Writes gradient_block(std::uint32_t is_gradient, std::vector<std::uint32_t> rgbs) {
  const auto count = static_cast<std::uint32_t>(rgbs.size());
  return gradient_block(is_gradient, std::move(rgbs), count);
}

void write_hatch(BitWriter& w, const Hatch& h) {
  if (h.version >= DwgVersion::r2004) {
    (h.gradient ? h.gradient : gradient_block(0, {0xC20000FF, 0xC2FFFF00}))(w);
  }
  w.write_bd(0.0);  // elevation
  w.write_3bd(0.0, 0.0, h.extrusion_z);
  w.write_tv(h.solid ? "SOLID" : "ANSI31");
  w.write_b(h.solid);
  w.write_b(true);  // associative
  // Without an override, the count is the number of paths written.
  w.write_bl(h.path_count.value_or(static_cast<std::uint32_t>(h.paths.size())));
  for (const Writes& path : h.paths) path(w);
  w.write_bs(1);  // style
  w.write_bs(1);  // pattern type
  if (!h.solid) {
    // Read back as pattern_angle 0.5 and pattern_scale 2.
    w.write_bd(0.5);  // angle
    w.write_bd(2.0);  // scale
    w.write_b(false);
    if (h.pattern_lines) {
      h.pattern_lines(w);
    } else {
      // Default pattern: one line at π/4 with a base point, an offset and two dash lengths.
      w.write_bs(1);
      w.write_bd(kPi / 4);
      w.write_2bd(0, 0);
      w.write_2bd(-0.1, 0.1);
      w.write_bs(2);
      w.write_bd(0.5);
      w.write_bd(-0.25);
    }
  }
  // The decoder expects this double only when some path is derived (flag 4); the pattern test
  // shows a mismatch either way fails.
  if (h.pixel_size) w.write_bd(0.05);
  w.write_bl(h.seeds);
  // Writes min(seeds, 4) points.
  for (std::uint32_t i = 0; i < h.seeds && i < 4; ++i) {
    w.write_rd(1.0);
    w.write_rd(2.0);
  }
}

// The path's flag, its edge count, the edges and a handle count.
Writes edge_path(std::vector<Writes> edges, std::optional<std::uint32_t> stored_count = {}) {
  return [=](BitWriter& w) {
    w.write_bl(1);
    // An override can claim more edges than are written, for the limit and unknown-edge tests.
    w.write_bl(stored_count.value_or(static_cast<std::uint32_t>(edges.size())));
    for (const Writes& edge : edges) edge(w);
    w.write_bl(1);
  };
}

void write_xy(BitWriter& w, Xy p) {
  w.write_rd(p.x);
  w.write_rd(p.y);
}

Writes line(Xy a, Xy b) {
  return [=](BitWriter& w) {
    // Edge type 1; arcs, ellipses and splines use 2, 3 and 4.
    w.write_rc(1);
    write_xy(w, a);
    write_xy(w, b);
  };
}

Writes arc(Xy center, double radius, double start, double end, bool ccw = true) {
  return [=](BitWriter& w) {
    w.write_rc(2);
    write_xy(w, center);
    w.write_bd(radius);
    w.write_bd(start);
    w.write_bd(end);
    w.write_b(ccw);
  };
}

Writes ellipse(Xy center, Xy major, double ratio, double start, double end, bool ccw = true) {
  return [=](BitWriter& w) {
    w.write_rc(3);
    write_xy(w, center);
    write_xy(w, major);
    w.write_bd(ratio);
    w.write_bd(start);
    w.write_bd(end);
    w.write_b(ccw);
  };
}

// A spline edge as the drawings store it: both counts, then the knots and
// the control points (weighted when rational); from R2010 a fit-point count,
// and with fit points those points and the start and end tangents.
Writes spline(DwgVersion version, std::uint32_t knots, std::uint32_t controls, std::uint32_t fits,
              bool rational = true) {
  // At most 8 knots and 4 control points are written, so larger counts claim bits that run out, as
  // the limit tests need.
  return [=](BitWriter& w) {
    w.write_rc(4);
    w.write_bl(3);
    w.write_b(rational);
    w.write_b(false);
    w.write_bl(knots);
    w.write_bl(controls);
    for (std::uint32_t i = 0; i < knots && i < 8; ++i) w.write_bd(i);
    for (std::uint32_t i = 0; i < controls && i < 4; ++i) {
      write_xy(w, {1.0 * i, 2.0});
      if (rational) w.write_bd(0.75);
    }
    // Before R2010 a spline edge ends after its control points.
    if (version < DwgVersion::r2010) return;
    w.write_bl(fits);
    // With no fit points, no tangents follow.
    if (fits == 0) return;
    for (std::uint32_t i = 0; i < fits && i < 2; ++i) write_xy(w, {1.0 * i, 2.0});
    write_xy(w, {1, 0});
    write_xy(w, {0, 1});
  };
}

struct Vertex {
  double x, y, bulge;
};

// Flag 2 (polyline) with `extra_flags`, a has-bulges bit, a closed bit, the
// count and per vertex its point and bulge.
Writes polyline_path(std::vector<Vertex> vertices, bool closed, bool has_bulges,
                     std::uint32_t extra_flags = 1, std::optional<std::uint32_t> count = {}) {
  return [=](BitWriter& w) {
    // With the default extra flag 1 this writes 3; passing 5 writes 7, adding the derived flag 4.
    w.write_bl(2 | extra_flags);
    w.write_b(has_bulges);
    w.write_b(closed);
    // An override can claim more vertices than written.
    w.write_bl(count.value_or(static_cast<std::uint32_t>(vertices.size())));
    for (const Vertex& v : vertices) {
      write_xy(w, {v.x, v.y});
      if (has_bulges) w.write_bd(v.bulge);
    }
    // Zero handle count.
    w.write_bl(0);
  };
}

// Handle 0x2A on the template checks that the decoder copies the template into the entity it adds.
std::optional<cad::Entity> decode_bits(const Hatch& h, std::uint64_t bits) {
  BitWriter w;
  write_hatch(w, h);
  std::vector<std::uint8_t> bytes = w.bytes();
  dwg::BitReader reader(bytes.data(), bytes.size());
  reader.set_limit(bits);
  cad::SceneGraph graph;
  cad::Entity tmpl;
  tmpl.handle = 0x2A;
  dwg::EntityDecoder decoder(reader);
  decoder.decode_hatch(tmpl, graph, dwg::VersionFeatures(h.version));
  // At most one entity: a hatch decodes whole or adds nothing.
  EXPECT_LE(graph.entity_count(), 1u);
  if (graph.entity_count() == 0) return std::nullopt;
  EXPECT_EQ(reader.position(), bits) << "a hatch that decodes is read to its last bit";
  cad::Entity entity = graph.entities()[0];
  EXPECT_EQ(entity.kind, cad::GeometryKind::hatch);
  EXPECT_EQ(entity.handle, 0x2Au);
  return entity;
}

// Writes the hatch a second time only to measure it, giving the limit at which a whole read must
// end.
std::uint64_t bit_size(const Hatch& h) {
  BitWriter w;
  write_hatch(w, h);
  return w.bit_size();
}

// The hatch read with its limit at its last bit; it must read all of it.
std::optional<cad::HatchGeometry> decode(const Hatch& h) {
  // Decoding with the limit at the full size means any field left unread makes the position check
  // fail.
  std::optional<cad::Entity> entity = decode_bits(h, bit_size(h));
  if (!entity) return std::nullopt;
  return *entity->hatch();
}

// Expects one closed loop and rebuilds its points with append_hatch_ring, whose returned count
// must match the loop's ring_points.
std::vector<Point3f> only_ring(const Hatch& h) {
  const auto hatch = decode(h);
  if (!hatch) {
    ADD_FAILURE() << "no hatch";
    return {};
  }
  EXPECT_EQ(hatch->loops.size(), 1u);
  if (hatch->loops.empty()) return {};
  EXPECT_TRUE(hatch->loops[0].closed);
  std::vector<Point3f> ring;
  EXPECT_EQ(cad::append_hatch_ring(*hatch, hatch->loops[0], ring), hatch->loops[0].ring_points);
  return ring;
}

Hatch with_paths(std::vector<Writes> paths, DwgVersion version = DwgVersion::r2000) {
  Hatch h;
  h.version = version;
  h.paths = std::move(paths);
  return h;
}

// z must be exactly 0 because every test hatch has elevation 0 in its own plane.
void expect_point(const Point3f& p, Xy expected, double tolerance = 1e-5) {
  EXPECT_NEAR(p.x, expected.x, tolerance);
  EXPECT_NEAR(p.y, expected.y, tolerance);
  EXPECT_EQ(p.z, 0.0f);
}

// Twice the signed area: positive for a counter-clockwise ring.
double signed_area(const std::vector<Point3f>& ring) {
  double area = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point3f& a = ring[i];
    const Point3f& b = ring[(i + 1) % ring.size()];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return area;
}

// A 4×3 rectangle of four line edges, each starting where the last ended.
const Writes kSquare = edge_path(
    {line({0, 0}, {4, 0}), line({4, 0}, {4, 3}), line({4, 3}, {0, 3}), line({0, 3}, {0, 0})});

TEST(HatchDecoder, LineEdgesGiveTheRingOfTheirEndPointsInEveryVersion) {
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2004,
                                   DwgVersion::r2010, DwgVersion::r2018}) {
    SCOPED_TRACE(static_cast<int>(version));
    const std::vector<Point3f> ring = only_ring(with_paths({kSquare}, version));
    // Repeated corners go; the closing corner differs from the one before it.
    ASSERT_EQ(ring.size(), 5u);
    const Xy corners[] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}};
    for (std::size_t i = 0; i < 5; ++i) expect_point(ring[i], corners[i]);
  }
  // Each path becomes its own loop.
  const auto hatch = decode(with_paths({kSquare, kSquare}));
  ASSERT_TRUE(hatch);
  EXPECT_EQ(hatch->loops.size(), 2u);
  EXPECT_EQ(hatch->pattern_name, "SOLID");
  EXPECT_TRUE(hatch->solid_fill);
  // Bounds come from the ring: x from 0 to 4, y up to 3.
  const auto entity = decode_bits(with_paths({kSquare}), bit_size(with_paths({kSquare})));
  ASSERT_TRUE(entity);
  EXPECT_EQ(entity->bounds.min.x, 0.0f);
  EXPECT_EQ(entity->bounds.max.x, 4.0f);
  EXPECT_EQ(entity->bounds.max.y, 3.0f);
}

TEST(HatchDecoder, ArcEdgesAreTessellatedInTheirDirection) {
  struct Case {
    const char* name;
    Writes path;
    std::size_t points;
    Xy first, last;
    bool counter_clockwise;
  };
  // A full turn is 33 points, 32 segments plus the repeated start. The quarter's 9 points plus the
  // chord end give 10. The slice gives 2 + 8 + 1 = 11, because each edge's first point merges with
  // the previous end.
  const Case cases[] = {
      {"full circle", edge_path({arc({5, 5}, 2, 0, 2 * kPi)}), 33, {7, 5}, {7, 5}, true},
      {"quarter and its chord",
       edge_path({arc({5, 5}, 2, 0, kPi / 2), line({5, 7}, {7, 5})}),
       10,
       {7, 5},
       {7, 5},
       true},
      // The angles of a clockwise edge are those of the mirrored frame.
      {"clockwise pie slice",
       edge_path({line({5, 5}, {7, 5}), arc({5, 5}, 2, 0, kPi / 2, false), line({5, 3}, {5, 5})}),
       11,
       {5, 5},
       {5, 5},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point3f> ring = only_ring(with_paths({c.path}));
    ASSERT_EQ(ring.size(), c.points);
    expect_point(ring.front(), c.first);
    expect_point(ring.back(), c.last);
    EXPECT_EQ(signed_area(ring) > 0, c.counter_clockwise);
    for (const Point3f& p : ring) {
      const double d = std::hypot(p.x - 5.0, p.y - 5.0);
      EXPECT_LE(d, 2.0 + 1e-5);
    }
  }
  // The clockwise quarter from (7, 5) runs down to (5, 3), so every inner point lies at or below y
  // = 5.
  const std::vector<Point3f> slice = only_ring(with_paths({cases[2].path}));
  ASSERT_EQ(slice.size(), 11u);
  expect_point(slice[1], {7, 5});
  expect_point(slice[9], {5, 3});
  for (std::size_t i = 1; i < 10; ++i) EXPECT_LE(slice[i].y, 5.0f + 1e-5f);
  // Arcs of no size add nothing, so their path is dropped.
  EXPECT_FALSE(decode(with_paths({edge_path({arc({5, 5}, 1e-13, 0, kPi)})})));
  EXPECT_FALSE(decode(with_paths({edge_path({arc({5, 5}, 1, 1, 1)})})));
  // A NaN radius is dropped the same way.
  EXPECT_FALSE(decode(with_paths({edge_path({arc({5, 5}, kNaN, 0, 1)})})));
}

TEST(HatchDecoder, EllipticArcEdgesRunAlongTheirEllipse) {
  struct Case {
    const char* name;
    Writes edge;
    Xy first, quarter;
  };
  // Centre (10, 5), the major axis relative to it, ratio 0.5.
  const Case cases[] = {
      {"major along x", ellipse({10, 5}, {4, 0}, 0.5, 0, 2 * kPi), {14, 5}, {10, 7}},
      {"major along y", ellipse({10, 5}, {0, 4}, 0.5, 0, 2 * kPi), {10, 9}, {8, 5}},
      {"clockwise", ellipse({10, 5}, {4, 0}, 0.5, 0, 2 * kPi, false), {14, 5}, {10, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point3f> ring = only_ring(with_paths({edge_path({c.edge})}));
    ASSERT_EQ(ring.size(), 33u);
    expect_point(ring[0], c.first);
    expect_point(ring[8], c.quarter);
    for (const Point3f& p : ring) {
      const double u = (p.x - 10.0) / 4.0;
      const double v = (p.y - 5.0) / 2.0;
      const bool along_y = c.first.x == 10;
      // Checks the ellipse equation in matching axes: along y, ((y − 5)/4)² = v²/4 and ((x −
      // 10)/2)² = 4u².
      EXPECT_NEAR(along_y ? v * v / 4 + u * u * 4 : u * u + v * v, 1.0, 1e-5);
    }
  }
}

TEST(HatchDecoder, PolylinePathsWithBulgesAndClosedFlag) {
  // Two half turns make a circle of radius 1 around (1, 0).
  const std::vector<Point3f> circle =
      only_ring(with_paths({polyline_path({{0, 0, 1}, {2, 0, 1}}, true, true)}));
  ASSERT_EQ(circle.size(), 32u);
  expect_point(circle[0], {0, 0});
  expect_point(circle[16], {2, 0});
  // A positive bulge from (0,0) to (2,0) passes through (1, −1), giving a counter-clockwise ring.
  expect_point(circle[8], {1, -1});
  for (const Point3f& p : circle) EXPECT_NEAR(std::hypot(p.x - 1.0, p.y), 1.0, 1e-5);
  EXPECT_GT(signed_area(circle), 0);

  // A negative bulge turns clockwise: the half circle lies above the chord.
  const std::vector<Point3f> dome =
      only_ring(with_paths({polyline_path({{0, 0, -1}, {2, 0, 0}}, true, true)}));
  // 16 arc segments plus the end point give 17; the straight segment back to (0, 0) adds nothing
  // new.
  ASSERT_EQ(dome.size(), 17u);
  expect_point(dome[8], {1, 1});
  expect_point(dome[16], {2, 0});
  EXPECT_LT(signed_area(dome), 0);

  struct Case {
    const char* name;
    Writes path;
    std::size_t points;  // 0: dropped
  };
  // A square gives 4 points. An open path gives 3, since its last bulge has no segment. Collinear
  // vertices are kept. Two vertices, or three where a repeat merges into two, give no ring and the
  // hatch is dropped.
  const Case cases[] = {
      {"square without bulges",
       polyline_path({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, false), 4},
      {"open path: the last bulge has no segment",
       polyline_path({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}}, false, true), 3},
      {"three collinear vertices", polyline_path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true, false),
       3},
      {"two vertices", polyline_path({{0, 0, 0}, {1, 0, 0}}, true, false), 0},
      {"repeated vertices", polyline_path({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, true, false), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hatch = decode(with_paths({c.path}));
    ASSERT_EQ(hatch.has_value(), c.points > 0);
    if (hatch) {
      EXPECT_EQ(hatch->loops.at(0).ring_points, c.points);
    }
  }
}

// The coordinates the writer writes for the hatch's rings, one line each.
std::string written_coordinates(const Hatch& h) {
  std::optional<cad::Entity> entity = decode_bits(h, bit_size(h));
  if (!entity) return "no hatch";
  writer_test::Drawing d;
  entity->layer = writer_test::kLayer0;
  const std::int32_t index = d.add(std::move(*entity));
  std::string coordinates;
  for (const std::string& line :
       writer_test::split_lines(writer_test::run_writer(d.graph, {index}).output)) {
    const std::size_t start = line.find("\"coordinates\":");
    if (start != std::string::npos) {
      // Keeps each "coordinates" member up to its first '}', one per output line.
      coordinates += line.substr(start, line.find('}', start) - start) + "\n";
    }
  }
  return coordinates;
}

// The rings written for each kind of path are those made when the decoder
// kept their points.
TEST(HatchDecoder, WrittenRingsOfEachKindOfPath) {
  // The point at 45° on the radius-2 arc around (5, 5): 5 + 2·cos 45° = 5 + √2.
  const Xy arc_end{5 + std::sqrt(2.0), 5 + std::sqrt(2.0)};
  struct Case {
    const char* name;
    Hatch hatch;
    const char* coordinates;
  };
  Hatch in_ocs = with_paths({kSquare});
  in_ocs.extrusion_z = -1;
  // In the clockwise case the closing line starts at (7, 5), not at the arc's end, so its points
  // follow the arc's and the ring returns to (7, 5). Object coordinates with extrusion −1 negate
  // x.
  const Case cases[] = {
      {"line edges", with_paths({kSquare}), "\"coordinates\":[[[0,0],[4,0],[4,3],[0,3],[0,0]]]\n"},
      {"counter-clockwise arc",
       with_paths({edge_path({arc({5, 5}, 2, 0, kPi / 4), line(arc_end, {7, 5})})}),
       "\"coordinates\":[[[7,5],[6.96157074,5.390180588],[6.847759247,5.765367031],[6.662939072,6."
       "111140251],[6.414213657,6.414213657],[7,5]]]\n"},
      {"clockwise arc",
       with_paths({edge_path({arc({5, 5}, 2, 0, kPi / 4, false), line({7, 5}, {5, 5})})}),
       "\"coordinates\":[[[7,5],[6.96157074,4.609819412],[6.847759247,4.234632969],[6.662939072,3."
       "888859749],[6.414213657,3.585786343],[7,5],[5,5],[7,5]]]\n"},
      {"elliptic arcs",
       with_paths({edge_path({ellipse({10, 5}, {4, 1}, 0.5, 0, kPi / 3), line({9, 7}, {14, 6})}),
                   edge_path({ellipse({10, 5}, {4, 1}, 0.5, 0.5, kPi / 3, false)})}),
       "\"coordinates\":[[[14,6],[13.8524065,6.332104206],[13.58775997,6.623733044],[13.21410179,6."
       "866025448],[12.74278355,7.05161953],[12.18812847,7.17487669],[11.56698704,7.232050896],[9,"
       "7],[14,6]]]\n"
       "\"coordinates\":[[[13.75004292,4.918731689],[13.51332474,4.614752769],[13.21096039,4."
       "317972183],[12.84859943,4.03393507],[12.43301296,3.767949104],[13.75004292,4.918731689]]]"
       "\n"},
      {"bulged polyline paths",
       with_paths({polyline_path({{0, 0, 0.2}, {2, 0, -0.1}, {2, 2, 0}}, true, true),
                   polyline_path({{0, 0, 0.3}, {3, 1, 0.3}, {1, 2, 0.3}}, false, true)}),
       "\"coordinates\":[[[0,0],[0.3898691237,-0.1273979396],[0.794921875,-0.1918994933],[1."
       "205078125,-0.1918994933],[1.610130906,-0.1273979396],[2,0],[1.92506218,0.4975062311],[1."
       "899999976,1],[1.92506218,1.502493739],[2,2],[0,0]]]\n"
       "\"coordinates\":[[[0,0],[0.5497651696,-0.09098469466],[1.106752753,-0.07410628349],[1."
       "649999976,0.05000000075],[2.15906167,0.2766633332],[2.614778757,0.5973531008],[3,1],[2."
       "770609856,1.320374966],[2.483676672,1.590429544],[2.150000095,1.799999952],[1.782137513,1."
       "941199183],[1.393934131,2.008712769],[1,2],[0,0]]]\n"},
      {"object coordinates", in_ocs, "\"coordinates\":[[[0,0],[-4,0],[-4,3],[0,3],[0,0]]]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written_coordinates(c.hatch), c.coordinates);
  }
}

// A path of full-turn arcs holds its edges as read, not their points: a
// bounded number of bytes per edge, though each makes 33 points when written.
TEST(HatchDecoder, ArcEdgesAreHeldAsArcs) {
  // 2000 full-turn unit arcs centred at x = 0 … 1999, in two paths, give 4000 edges.
  constexpr std::uint32_t kArcs = 2000;
  std::vector<Writes> arcs;
  for (std::uint32_t i = 0; i < kArcs; ++i) arcs.push_back(arc({1.0 * i, 0}, 1, 0, 2 * kPi));
  const Hatch h = with_paths({edge_path(arcs), edge_path(arcs)});
  const std::optional<cad::Entity> entity = decode_bits(h, bit_size(h));
  ASSERT_TRUE(entity);
  const cad::HatchGeometry& hatch = *entity->hatch();
  ASSERT_EQ(hatch.loops.size(), 2u);
  std::vector<Point3f> ring;
  EXPECT_EQ(cad::append_hatch_ring(hatch, hatch.loops[1], ring), hatch.loops[1].ring_points);
  // Tessellated on demand, one path exceeds 32 points per arc.
  EXPECT_GT(ring.size(), 32u * kArcs);
  // Edge storage per edge is the entity's cost beyond sizeof(cad::Entity), divided by the 4000
  // edges.
  const std::uint64_t per_edge = (cad::entity_cost(*entity) - sizeof(cad::Entity)) / (2 * kArcs);
  EXPECT_LE(per_edge, 48u);
  EXPECT_EQ(entity->bounds.min.x, -1.0f);
  // The last centre 1999 plus radius 1 gives max x 2000.
  EXPECT_EQ(entity->bounds.max.x, kArcs);
  EXPECT_EQ(entity->bounds.max.y, 1.0f);
}

TEST(HatchDecoder, GradientBlockIsStoredWhenItMarksAGradient) {
  Hatch h = with_paths({kSquare}, DwgVersion::r2004);
  // Of these three colours, the first and third are kept, per the note below.
  h.gradient = gradient_block(1, {0xC2FF8000, 0xC2000000, 0xC20000FF});
  const auto gradient = decode(h);
  ASSERT_TRUE(gradient);
  EXPECT_TRUE(gradient->is_gradient);
  EXPECT_FLOAT_EQ(gradient->gradient_angle, 0.5f);
  EXPECT_FLOAT_EQ(gradient->gradient_shift, 0.25f);
  EXPECT_TRUE(gradient->gradient_single_color);
  EXPECT_FLOAT_EQ(gradient->gradient_tint, 0.75f);
  EXPECT_EQ(gradient->gradient_name, "LINEAR");
  // Bytes R, G, B, A in memory; a colour without RGB is skipped.
  const std::vector<std::uint32_t> colors = {0xFF0080FFu, 0xFFFF0000u};
  EXPECT_EQ(gradient->gradient_colors, colors);

  // A plain fill still stores the whole block; none of it is kept.
  h.gradient = gradient_block(0, {0xC2FF8000});
  const auto plain = decode(h);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->is_gradient);
  EXPECT_TRUE(plain->gradient_colors.empty());
  EXPECT_TRUE(plain->gradient_name.empty());
  EXPECT_EQ(plain->loops.size(), 1u);
}

TEST(HatchDecoder, PatternSettingsAndPixelSize) {
  Hatch h = with_paths({kSquare});
  h.solid = false;
  const auto pattern = decode(h);
  ASSERT_TRUE(pattern);
  EXPECT_FALSE(pattern->solid_fill);
  EXPECT_EQ(pattern->pattern_name, "ANSI31");
  EXPECT_FLOAT_EQ(pattern->pattern_angle, 0.5f);
  EXPECT_FLOAT_EQ(pattern->pattern_scale, 2.0f);
  // A solid fill leaves the pattern defaults: scale 1, angle 0.
  const auto solid = decode(with_paths({kSquare}));
  ASSERT_TRUE(solid);
  EXPECT_FLOAT_EQ(solid->pattern_scale, 1.0f);
  EXPECT_FLOAT_EQ(solid->pattern_angle, 0.0f);

  // A derived path (flag 4) puts a pixel size before the seed points.
  Hatch derived = with_paths({polyline_path({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true, false, 5)});
  derived.pixel_size = true;
  EXPECT_TRUE(decode(derived));
  derived.pixel_size = false;
  EXPECT_FALSE(decode(derived));
  Hatch not_derived = with_paths({kSquare});
  not_derived.pixel_size = true;
  // A pixel size with no derived path leaves bits unread, so the decode fails.
  EXPECT_FALSE(decode(not_derived));
}

TEST(HatchDecoder, MirroredExtrusionNegatesX) {
  Hatch h = with_paths({kSquare});
  h.extrusion_z = -1.0;
  const std::vector<Point3f> ring = only_ring(h);
  ASSERT_EQ(ring.size(), 5u);
  expect_point(ring[1], {-4, 0});
  expect_point(ring[2], {-4, 3});
}

// An unknown edge type ends the path's edges; its handle count follows.
TEST(HatchDecoder, AnUnknownEdgeTypeEndsThePathsEdges) {
  // A stored count of 5 but only two lines and type 7: reading stops at type 7 and goes on to the
  // handle count that edge_path writes right after it.
  const auto unknown = decode(with_paths({edge_path(
      {line({0, 0}, {1, 0}), line({1, 0}, {1, 1}), [](BitWriter& w) { w.write_rc(7); }}, 5)}));
  ASSERT_TRUE(unknown);
  // The two lines share (1, 0), giving three points.
  EXPECT_EQ(unknown->loops.at(0).ring_points, 3u);
}

// A spline edge adds no points but is read whole, its counts before its
// knots and control points: the path keeps its other edges.
TEST(HatchDecoder, SplineEdgesAreReadWholeAndAddNoPoints) {
  struct Case {
    const char* name;
    DwgVersion version;
    std::uint32_t knots, controls, fits;
    bool rational;
  };
  // From R2010 the fit-point count is read, with tangents only when fits are present.
  const Case cases[] = {
      {"rational, before R2010", DwgVersion::r2004, 8, 4, 0, true},
      {"not rational, before R2010", DwgVersion::r2000, 7, 3, 0, false},
      {"no fit points: no tangents", DwgVersion::r2018, 8, 4, 0, true},
      {"fit points and tangents", DwgVersion::r2010, 8, 4, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Writes edge = spline(c.version, c.knots, c.controls, c.fits, c.rational);
    const auto mixed = decode(
        with_paths({edge_path({line({0, 0}, {1, 0}), edge, line({1, 1}, {0, 1})})}, c.version));
    ASSERT_TRUE(mixed);
    // The two lines' ends (1, 0) and (1, 1) differ, so four points remain around the skipped
    // spline.
    EXPECT_EQ(mixed->loops.at(0).ring_points, 4u);
    // A path holding only a spline has no points and is dropped, taking the hatch with it.
    EXPECT_FALSE(decode(with_paths({edge_path({edge})}, c.version)));
  }
}

TEST(HatchDecoder, CountsBeyondTheirLimitOrTheBitsLeftAddNothing) {
  const Writes square_edges[] = {line({0, 0}, {4, 0}), line({4, 0}, {4, 3}), line({4, 3}, {0, 0})};
  const std::vector<Writes> edges(std::begin(square_edges), std::end(square_edges));
  struct Case {
    const char* name;
    Hatch hatch;
  };
  // Stores a path count larger than the single path written.
  auto paths = [](std::uint32_t stored) {
    Hatch h = with_paths({kSquare});
    h.path_count = stored;
    return h;
  };
  // An R2010 path with a spline edge among its lines.
  auto with_spline = [&](std::uint32_t knots, std::uint32_t controls, std::uint32_t fits) {
    const Writes spline_edge = spline(DwgVersion::r2010, knots, controls, fits);
    return with_paths({edge_path({edges[0], spline_edge, edges[1], edges[2]})}, DwgVersion::r2010);
  };
  auto gradient = [](std::uint32_t stored) {
    Hatch h = with_paths({kSquare}, DwgVersion::r2004);
    h.gradient = gradient_block(1, {0xC20000FF}, stored);
    return h;
  };
  auto pattern = [](Writes lines) {
    Hatch h = with_paths({kSquare});
    h.solid = false;
    h.pattern_lines = std::move(lines);
    return h;
  };
  auto seeds = [](std::uint32_t stored) {
    Hatch h = with_paths({kSquare});
    h.seeds = stored;
    return h;
  };
  // The names give counts one past each limit (10001, 1000001, 1001) or counts the remaining bits
  // cannot hold; 9000 knots is under the limit but only 8 are written.
  const Case cases[] = {
      {"10001 paths", paths(10001)},
      {"paths beyond the bits", paths(0xFFFFFFFFu)},
      {"edges beyond the bits", with_paths({edge_path(edges, 0x7FFFFFFFu)})},
      {"10001 edges", with_paths({edge_path(edges, 10001)})},
      {"vertices beyond the bits",
       with_paths({polyline_path({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true, false, 1, 1000000)})},
      {"1000001 vertices",
       with_paths({polyline_path({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true, false, 1, 1000001)})},
      {"10001 knots", with_spline(10001, 4, 2)},
      {"knots beyond the bits", with_spline(9000, 4, 2)},
      {"control points beyond the bits", with_spline(8, 5000, 2)},
      {"fit points beyond the bits", with_spline(8, 4, 5000)},
      {"1001 gradient colours", gradient(1001)},
      {"gradient colours beyond the bits", gradient(900)},
      {"pattern lines beyond the bits", pattern([](BitWriter& w) { w.write_bs(0xFFFF); })},
      {"dashes beyond the bits", pattern([](BitWriter& w) {
         w.write_bs(1);
         w.write_bd(0);
         w.write_2bd(0, 0);
         w.write_2bd(0, 1);
         w.write_bs(0xFFFF);
       })},
      {"seeds beyond the bits", seeds(0xFFFFFFFFu)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode(c.hatch));
  }
}

TEST(HatchDecoder, ATruncatedHatchAddsNothing) {
  // Mixes arc, ellipse, derived bulged polyline, pattern, pixel size and gradient so that a cut
  // can fall in every kind of field.
  Hatch h = with_paths({edge_path({line({0, 0}, {2, 0}), arc({1, 0}, 1, 0, kPi, true)}),
                        polyline_path({{5, 0, 0.5}, {6, 0, 0}, {6, 1, -0.5}}, true, true, 5),
                        edge_path({ellipse({0, 0}, {3, 0}, 0.5, 0, kPi), line({-3, 0}, {3, 0})})},
                       DwgVersion::r2004);
  h.solid = false;
  h.pixel_size = true;
  h.gradient = gradient_block(1, {0xC20000FF, 0xC2FFFF00});
  const std::uint64_t bits = bit_size(h);
  const auto whole = decode_bits(h, bits);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->hatch()->loops.size(), 3u);
  // A limit of 0 would mean none.
  for (std::uint64_t cut = 1; cut < bits; ++cut) {
    // ASSERT stops at the first cut that still yields a hatch, printing its bit count.
    ASSERT_FALSE(decode_bits(h, cut)) << cut;
  }
}

TEST(HatchTessellation, ArcPointCounts) {
  struct Case {
    const char* name;
    double radius, start, end;
    std::size_t points;
    Xy first;
  };
  // Eight segments per quarter turn: a full turn gives 33 points and a quarter 9. Equal angles
  // still give 5. Zero radius or a NaN angle gives none.
  const Case cases[] = {
      {"full turn", 1, 0, 2 * kPi, 33, {1, 0}},
      {"quarter", 1, 0, kPi / 2, 9, {1, 0}},
      {"equal angles", 1, 1, 1, 5, {std::cos(1.0), std::sin(1.0)}},
      {"negative start", 2, -kPi / 2, 0, 9, {0, -2}},
      // The period is 2π rounded to float, a little more than 2π: the
      // sweep is a half turn and a little more.
      {"through angle 0", 1, 1.5 * kPi, 0.5 * kPi, 18, {0, -1}},
      {"zero radius", 0, 0, 1, 0, {}},
      {"NaN angle", 1, kNaN, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Point3f> points;
    cad::tessellate_hatch_arc(0, 0, c.radius, c.start, c.end, points);
    ASSERT_EQ(points.size(), c.points);
    if (c.points > 0) {
      expect_point(points[0], c.first);
    }
  }
  // A huge angle is reduced at once, not turn by turn.
  std::vector<Point3f> points;
  // A start of −1e300 must be reduced in one step, leaving a sweep between 5 and 33 points.
  cad::tessellate_hatch_arc(0, 0, 1, -1e300, 0, points);
  EXPECT_GE(points.size(), 5u);
  EXPECT_LE(points.size(), 33u);
}

}  // namespace hatch_test
