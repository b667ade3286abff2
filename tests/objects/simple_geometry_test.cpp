/*
 * Runs EntityDecoder's simple-geometry decoders on bit streams that small Fixture lambdas write
 * with BitWriter, in the field order each decoder reads for a given version. The decode helper
 * writes a fixture, can cut the last bit through the reader's limit, calls one decoder method with
 * a template entity and a fresh SceneGraph, and returns the single entity added, if there is one.
 * Each test checks which inputs are rejected, such as values out of range or NaN. It also checks
 * the geometry, bounds and colour of accepted entities, and whether an extrusion of (0,0,-1) moves
 * the points. The last test shows that input ending one bit short adds nothing for every decoder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "cad/scene_graph.h"
#include "dwg/entities/entity_dispatcher.h"
#include "tests/support/bit_writer.h"
#include "tests/support/decoder_fixture.h"

namespace {

using cad::GeometryKind;
using cad::Point3f;
using dwg::DwgVersion;
using dwg::EntityDecoder;
using testsupport::BitWriter;
using Fixture = testsupport::BitFixture;
using Decode = testsupport::DecoderMethod;

// Used both for fields the decoders reject and for fields they pass through unchecked.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The decoders copy the handle, layer and colour from this template. decode checks the handle and
// layer, and the tests check colour 5.
cad::Entity make_template() {
  cad::Entity tmpl;
  tmpl.handle = 0x1CA;
  tmpl.layer = 3;
  tmpl.color_index = 5;
  return tmpl;
}

// The entity a decoder adds for the fixture, or none.
std::optional<cad::Entity> decode(Decode method, const Fixture& fixture,
                                  DwgVersion version = DwgVersion::r2000, bool truncate = false) {
  BitWriter w;
  fixture(w);
  std::vector<std::uint8_t> bytes = w.bytes();
  std::uint64_t bits = w.bit_size();
  // Dropping one bit makes the read of the last written field run past the limit.
  // ReaderErrorsAddNothing expects no entity in that case.
  if (truncate) bits -= 1;
  dwg::BitReader reader(bytes.data(), bytes.size());
  // The limit is the written bit count, so reading stops at the last written bit rather than at
  // the end of the byte buffer.
  reader.set_limit(bits);
  cad::SceneGraph graph;
  EntityDecoder decoder(reader);
  method(decoder, make_template(), graph, dwg::VersionFeatures(version));
  // A decoder call adds either one entity or none.
  EXPECT_LE(graph.entity_count(), 1u);
  if (graph.entity_count() == 0) return std::nullopt;
  const cad::Entity& entity = graph.entities()[0];
  EXPECT_EQ(entity.handle, 0x1CAu);
  EXPECT_EQ(entity.layer, 3);
  // The kind must equal the index of the active alternative in the geometry variant, so kind and
  // payload always agree.
  EXPECT_EQ(entity.kind, static_cast<GeometryKind>(entity.geometry.index()));
  return entity;
}

void expect_near_point(const Point3f& actual, const Point3f& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Holds doubles as they go into the stream; Point3f is the float form the decoders produce.
struct Vec {
  double x, y, z;
};

void write_3bd(BitWriter& w, const Vec& v) {
  w.write_3bd(v.x, v.y, v.z);
}

void write_be(BitWriter& w, const Vec& e) {
  w.write_be(e.x, e.y, e.z);
}

// kDown mirrors the object coordinate system. The tests use it to show which points a decoder
// converts and which it keeps as world points.
constexpr Vec kUp{0, 0, 1};
constexpr Vec kDown{0, 0, -1};

// R14 layout: two 3BD points, a BT thickness of 0, then a BE extrusion.
Fixture r14_line(Vec start, Vec end, Vec extrusion = kUp) {
  return [=](BitWriter& w) {
    write_3bd(w, start);
    write_3bd(w, end);
    w.write_bt(0);
    write_be(w, extrusion);
  };
}

// R2000 layout: a z-zero bit, then per axis the start as RD and the end as DD against the start.
// The z pair is left out when both z values are zero.
Fixture r2000_line(Vec start, Vec end, Vec extrusion = kUp) {
  return [=](BitWriter& w) {
    // NaN compares unequal to 0, so a NaN z forces the z pair to be written.
    const bool z_zero = start.z == 0 && end.z == 0;
    w.write_b(z_zero);
    w.write_rd(start.x);
    w.write_dd(end.x, start.x);
    w.write_rd(start.y);
    w.write_dd(end.y, start.y);
    if (!z_zero) {
      w.write_rd(start.z);
      w.write_dd(end.z, start.z);
    }
    w.write_bt(0);
    write_be(w, extrusion);
  };
}

TEST(SimpleGeometry, Lines) {
  struct Case {
    const char* name;
    DwgVersion version;
    Fixture fixture;
    bool accepted;
    Point3f start, end;
  };
  // The cases check a value of 1e12 and a NaN x, which are rejected, and a NaN start z, which is
  // accepted with z 0. With kDown, line ends stay as written for both layouts.
  const Case cases[] = {
      {"r14 six doubles",
       DwgVersion::r14,
       r14_line({1, 2, 3}, {4, 5, 6}),
       true,
       {1, 2, 3},
       {4, 5, 6}},
      {"r2000 flat",
       DwgVersion::r2000,
       r2000_line({21.6078, 2.81192, 0}, {11.0307, 16.6375, 0}),
       true,
       {21.6078f, 2.81192f, 0},
       {11.0307f, 16.6375f, 0}},
      {"r2000 with z",
       DwgVersion::r2018,
       r2000_line({1, 2, 3}, {1, 5, -3}),
       true,
       {1, 2, 3},
       {1, 5, -3}},
      {"end y 1e12", DwgVersion::r2000, r2000_line({0, 0, 0}, {1, 1e12, 0}), false, {}, {}},
      {"NaN start x", DwgVersion::r2000, r2000_line({kNaN, 0, 0}, {1, 1, 0}), false, {}, {}},
      {"NaN start z is not checked",
       DwgVersion::r2000,
       r2000_line({1, 2, kNaN}, {3, 4, 5}),
       true,
       {1, 2, 0},
       {3, 4, 5}},
      {"mirrored line stays in world coordinates",
       DwgVersion::r2000,
       r2000_line({1, 2, 0}, {3, 4, 0}, kDown),
       true,
       {1, 2, 0},
       {3, 4, 0}},
      {"r14 mirrored line",
       DwgVersion::r14,
       r14_line({1, 2, 0}, {3, 4, 0}, kDown),
       true,
       {1, 2, 0},
       {3, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entity = decode(&EntityDecoder::decode_line, c.fixture, c.version);
    ASSERT_EQ(entity.has_value(), c.accepted);
    if (!entity) continue;
    EXPECT_EQ(entity->kind, GeometryKind::line);
    expect_near_point(entity->line()->start, c.start);
    expect_near_point(entity->line()->end, c.end);
    // Bounds come straight from the two ends; for the flat case min x is 11.0307f and max y is
    // 16.6375f.
    EXPECT_EQ(entity->bounds.min.x, std::min(c.start.x, c.end.x));
    EXPECT_EQ(entity->bounds.max.y, std::max(c.start.y, c.end.y));
    EXPECT_EQ(entity->color_index, 5);
  }
}

// The layout is a 3BD centre, a BD radius, a BT thickness and a BE extrusion.
Fixture circle(Vec center, double radius, Vec extrusion = kUp) {
  return [=](BitWriter& w) {
    write_3bd(w, center);
    w.write_bd(radius);
    w.write_bt(0);
    write_be(w, extrusion);
  };
}

TEST(SimpleGeometry, Circles) {
  // Zero, negative, 2e9 and NaN radii are rejected while 1e9 is accepted below, so the accepted
  // range ends between 1e9 and 2e9.
  for (const double radius : {0.0, -1.0, 2e9, kNaN}) {
    EXPECT_FALSE(decode(&EntityDecoder::decode_circle, circle({0, 0, 0}, radius))) << radius;
  }
  EXPECT_FALSE(decode(&EntityDecoder::decode_circle, circle({1e12, 0, 0}, 1)));
  EXPECT_TRUE(decode(&EntityDecoder::decode_circle, circle({0, 0, 0}, 1e9)));

  const auto plain = decode(&EntityDecoder::decode_circle, circle({23.4493, -1.09239, 0}, 13.5304));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->kind, GeometryKind::circle);
  const cad::EllipseGeometry& c = *plain->circle();
  expect_near_point(c.center, {23.4493f, -1.09239f, 0});
  EXPECT_FLOAT_EQ(c.major_radius, 13.5304f);
  // A circle is stored as an EllipseGeometry with minor radius 0 and a full turn, 2π as a float.
  EXPECT_EQ(c.minor_radius, 0.0f);
  EXPECT_EQ(c.end_angle, 6.2831855f);
  // The minimum is the centre minus the radius on x and y, for example 23.4493 - 13.5304 = 9.9189.
  expect_near_point(plain->bounds.min, {23.4493f - 13.5304f, -1.09239f - 13.5304f, 0});

  // The centre of a circle is in object coordinates.
  const auto mirrored = decode(&EntityDecoder::decode_circle, circle({5, 2, 1}, 1, kDown));
  ASSERT_TRUE(mirrored);
  expect_near_point(mirrored->circle()->center, {-5, 2, -1});
  expect_near_point(mirrored->circle()->normal, {0, 0, -1});
}

// The same layout as circle, followed by the start and end angles as BDs.
Fixture arc(Vec center, double radius, Vec extrusion, double start, double end) {
  return [=](BitWriter& w) {
    write_3bd(w, center);
    w.write_bd(radius);
    w.write_bt(0);
    write_be(w, extrusion);
    w.write_bd(start);
    w.write_bd(end);
  };
}

// Gives the point at an angle on the decoded arc, so the tests can check where the angles land in
// world space.
Point3f arc_point(const cad::ArcGeometry& a, float angle) {
  return {a.center.x + a.radius * std::cos(angle), a.center.y + a.radius * std::sin(angle),
          a.center.z};
}

TEST(SimpleGeometry, Arcs) {
  // A start angle of 1e7, a NaN end angle and a zero radius are each rejected.
  EXPECT_FALSE(decode(&EntityDecoder::decode_arc, arc({0, 0, 0}, 1, kUp, 1e7, 1)));
  EXPECT_FALSE(decode(&EntityDecoder::decode_arc, arc({0, 0, 0}, 1, kUp, 0, kNaN)));
  EXPECT_FALSE(decode(&EntityDecoder::decode_arc, arc({0, 0, 0}, 0, kUp, 0, 1)));

  // An end angle of 7, past 2π, is kept as 7 and not wrapped.
  const auto wide = decode(&EntityDecoder::decode_arc, arc({0, 0, 0}, 1, kUp, 0, 7));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->kind, GeometryKind::arc);
  EXPECT_EQ(wide->arc()->end_angle, 7.0f);
  expect_near_point(wide->arc()->normal, {0, 0, 1});

  // A mirrored arc is drawn where it lies: seen from above, its start and
  // end swap and its angles mirror.
  const auto mirrored =
      decode(&EntityDecoder::decode_arc, arc({5, 0, 0}, 1, kDown, 0, 3.14159265358979 / 2));
  // The object arc from 0 to π/2 around (5,0) becomes, in world space, an arc around (-5,0) from
  // (-5,1) to (-6,0) through the upper left, with the normal flipped to +z. Its bounds are (-6,0)
  // to (-5,1).
  ASSERT_TRUE(mirrored);
  const cad::ArcGeometry& a = *mirrored->arc();
  expect_near_point(a.center, {-5, 0, 0});
  expect_near_point(a.normal, {0, 0, 1});
  expect_near_point(arc_point(a, a.start_angle), {-5, 1, 0});
  expect_near_point(arc_point(a, a.end_angle), {-6, 0, 0});
  expect_near_point(arc_point(a, (a.start_angle + a.end_angle) / 2),
                    {-5 - std::sqrt(0.5f), std::sqrt(0.5f), 0});
  expect_near_point(mirrored->bounds.min, {-6, 0, 0});
  expect_near_point(mirrored->bounds.max, {-5, 1, 0});
}

// Centre, major axis and extrusion are each written as 3BD (not BE), then the ratio, start and end
// as BDs; the defaults give a full turn.
Fixture ellipse(Vec center, Vec axis, Vec extrusion, double ratio, double start = 0,
                double end = 6.283185307179586) {
  return [=](BitWriter& w) {
    write_3bd(w, center);
    write_3bd(w, axis);
    write_3bd(w, extrusion);
    w.write_bd(ratio);
    w.write_bd(start);
    w.write_bd(end);
  };
}

TEST(SimpleGeometry, Ellipses) {
  // A zero major axis, a zero ratio and a NaN start are each rejected.
  EXPECT_FALSE(decode(&EntityDecoder::decode_ellipse, ellipse({0, 0, 0}, {0, 0, 0}, kUp, 0.5)));
  EXPECT_FALSE(decode(&EntityDecoder::decode_ellipse, ellipse({0, 0, 0}, {1, 0, 0}, kUp, 0)));
  EXPECT_FALSE(
      decode(&EntityDecoder::decode_ellipse, ellipse({0, 0, 0}, {1, 0, 0}, kUp, 0.5, kNaN)));

  for (const Vec extrusion : {kUp, kDown}) {
    SCOPED_TRACE(extrusion.z);
    const auto e =
        decode(&EntityDecoder::decode_ellipse, ellipse({1, 2, 0}, {0, 2, 0}, extrusion, 0.25));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, GeometryKind::ellipse);
    const cad::EllipseGeometry& g = *e->circle();
    expect_near_point(g.center, {1, 2, 0});  // world coordinates whatever the extrusion
    EXPECT_FLOAT_EQ(g.major_radius, 2);
    EXPECT_FLOAT_EQ(g.minor_radius, 0.5f);
    EXPECT_FLOAT_EQ(g.rotation, 1.5707964f);
    expect_near_point(g.normal, {0, 0, static_cast<float>(extrusion.z)});
    // The expected minimum is the centre minus the major radius on both axes: (1 - 2, 2 - 2).
    expect_near_point(e->bounds.min, {-1, 0, 0});
  }
}

// The layout is a 3BD position, a BT, a BE extrusion, then a BD angle of 0.3.
Fixture point(Vec p, Vec extrusion = kUp) {
  return [=](BitWriter& w) {
    write_3bd(w, p);
    w.write_bt(0);
    write_be(w, extrusion);
    w.write_bd(0.3);
  };
}

TEST(SimpleGeometry, Points) {
  // A z of 1e300 is accepted and comes out as FLT_MAX, whereas a y of 1e12 on the next line is
  // rejected.
  const auto far = decode(&EntityDecoder::decode_point, point({5, 6, 1e300}));
  ASSERT_TRUE(far);
  EXPECT_EQ(far->kind, GeometryKind::point);
  expect_near_point(far->point()->position, {5, 6, FLT_MAX});
  EXPECT_FALSE(decode(&EntityDecoder::decode_point, point({5, 1e12, 0})));

  // kDown does not move a point, and its bounds collapse onto the position.
  const auto mirrored = decode(&EntityDecoder::decode_point, point({27.928, 8.65308, 1}, kDown));
  ASSERT_TRUE(mirrored);
  expect_near_point(mirrored->point()->position, {27.928f, 8.65308f, 1});
  EXPECT_EQ(mirrored->bounds.min, mirrored->point()->position);
  EXPECT_EQ(mirrored->bounds.max, mirrored->point()->position);
}

// Ray and xline share a 3BD base and a 3BD direction, with no thickness or extrusion.
Fixture infinite_line(Vec base, Vec direction) {
  return [=](BitWriter& w) {
    write_3bd(w, base);
    write_3bd(w, direction);
  };
}

TEST(SimpleGeometry, RaysAndConstructionLines) {
  const std::pair<Decode, GeometryKind> decoders[] = {
      {&EntityDecoder::decode_ray, GeometryKind::ray},
      {&EntityDecoder::decode_xline, GeometryKind::xline}};
  for (const auto& [method, kind] : decoders) {
    const auto e = decode(method, infinite_line({1, 1, 0}, {1, 0, 0}));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, kind);
    expect_near_point(e->line()->start, {1, 1, 0});
    // The end is the base plus the direction: (1,1,0) + (1,0,0) = (2,1,0).
    expect_near_point(e->line()->end, {2, 1, 0});
    EXPECT_EQ(e->bounds.max, e->line()->start);
    // A NaN base is not rejected for either decoder; it passes through into the line's start.
    const auto odd = decode(method, infinite_line({kNaN, 1, 0}, {1, 0, 0}));
    ASSERT_TRUE(odd);
    EXPECT_TRUE(std::isnan(odd->line()->start.x));
  }
}

// The layout is a BT thickness, a BD elevation, four corners as RD x,y pairs, then a BE extrusion.
Fixture solid(double elevation, const double (&corners)[4][2], Vec extrusion = kUp) {
  return [=](BitWriter& w) {
    w.write_bt(0);
    w.write_bd(elevation);
    for (const auto& c : corners) {
      w.write_rd(c[0]);
      w.write_rd(c[1]);
    }
    write_be(w, extrusion);
  };
}

TEST(SimpleGeometry, SolidsRunAlongTheirOutline) {
  // The corners are written in the order (0,0),(1,0),(0,1),(1,1). The outline swaps the last two
  // so the points run around the edge, and every point takes the elevation 2 as z.
  const double corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const auto flat = decode(&EntityDecoder::decode_solid, solid(2, corners));
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->kind, GeometryKind::solid);
  const cad::SolidGeometry* s = flat->payload<GeometryKind::solid>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->corner_count, 4);
  const Point3f outline[] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
  for (int i = 0; i < 4; ++i) expect_near_point(s->corners[i], outline[i]);
  expect_near_point(flat->bounds.max, {1, 1, 2});

  const auto mirrored = decode(&EntityDecoder::decode_solid, solid(2, corners, kDown));
  ASSERT_TRUE(mirrored);
  const cad::SolidGeometry* m = mirrored->payload<GeometryKind::solid>();
  for (int i = 0; i < 4; ++i) {
    // Under kDown x and z are negated (z becomes -2) and y is kept.
    expect_near_point(m->corners[i], {-outline[i].x, outline[i].y, -2});
  }
}

using Corners = std::array<Vec, 4>;

// The first z is zero but later ones are not, so the coded form leaves out only the first corner's
// z.
constexpr Corners kFace{{{0, 0, 0}, {4, 0, 1}, {4, 3, 2}, {-1, 3, 0}}};

// R14 layout: four 3BD corners, then BS flags.
Fixture r14_face(const Corners& corners, std::uint16_t flags) {
  return [=](BitWriter& w) {
    for (const Vec& corner : corners) write_3bd(w, corner);
    w.write_bs(flags);
  };
}

// R2000 on: the no-flags and z-is-zero bits, the first corner as RD, each
// later one as DD against the corner before it, the flags unless absent.
Fixture coded_face(const Corners& corners, std::optional<std::uint16_t> flags) {
  return [=](BitWriter& w) {
    // Only the first corner's z depends on this bit; later z values are always written as DD.
    const bool z_is_zero = corners[0].z == 0;
    // This bit is set when the flags are absent, and decoding then gives edge flags of 0.
    w.write_b(!flags);
    w.write_b(z_is_zero);
    w.write_rd(corners[0].x);
    w.write_rd(corners[0].y);
    if (!z_is_zero) w.write_rd(corners[0].z);
    for (std::size_t i = 1; i < corners.size(); ++i) {
      w.write_dd(corners[i].x, corners[i - 1].x);
      w.write_dd(corners[i].y, corners[i - 1].y);
      w.write_dd(corners[i].z, corners[i - 1].z);
    }
    if (flags) w.write_bs(*flags);
  };
}

TEST(SimpleGeometry, Faces) {
  // The corners of the 3D face of the mixed sample drawing.
  const Corners sample{{{75.039417854, 8.0503923822, 0},
                        {80.7210415702, 8.0503923822, 0},
                        {82.1904270902, 1.4923356328, 0},
                        {76.606762426, 1.4923356328, 0}}};
  // The first z of 5 is nonzero, so the first corner's z is stored as RD.
  const Corners raised{{{1, 2, 5}, {4, 2, 5}, {4, 3, 6}, {1, 3, 6}}};
  struct Case {
    const char* name;
    DwgVersion version;
    Fixture fixture;
    Corners corners;
    std::uint8_t edge_flags;
  };
  const Case cases[] = {
      {"r14 plain corners, BS flags", DwgVersion::r14, r14_face(kFace, 0b1010), kFace, 0b1010},
      {"flat, no flags", DwgVersion::r2000, coded_face(sample, std::nullopt), sample, 0},
      {"later z stored, flags", DwgVersion::r2013, coded_face(kFace, 0b0101), kFace, 0b0101},
      {"first z stored", DwgVersion::r2018, coded_face(raised, std::nullopt), raised, 0},
      {"only edge bits kept", DwgVersion::r2004, coded_face(raised, 0x1F3), raised, 0x3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = decode(&EntityDecoder::decode_face3d, c.fixture, c.version);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, GeometryKind::face3d);
    const cad::FaceGeometry* f = e->payload<GeometryKind::face3d>();
    ASSERT_NE(f, nullptr);
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec& v = c.corners[i];
      expect_near_point(f->corners[i], {static_cast<float>(v.x), static_cast<float>(v.y),
                                        static_cast<float>(v.z)});
    }
    EXPECT_EQ(f->edge_flags, c.edge_flags);
  }
  const auto e = decode(&EntityDecoder::decode_face3d, coded_face(kFace, 0), DwgVersion::r2000);
  ASSERT_TRUE(e);
  // The minimum takes x -1 from the last corner and z 0 from the first; the maximum is (4,3,2).
  expect_near_point(e->bounds.min, {-1, 0, 0});
  expect_near_point(e->bounds.max, {4, 3, 2});
}

// Insertion, then size, rotation, width, oblique and thickness as BDs, the BS shape number, and an
// extrusion written as 3BD, not BE.
Fixture shape(Vec insertion, double size, double rotation, double width, std::uint16_t number,
              Vec extrusion = kUp) {
  return [=](BitWriter& w) {
    write_3bd(w, insertion);
    w.write_bd(size);
    w.write_bd(rotation);
    w.write_bd(width);
    w.write_bd(0.25);  // oblique
    w.write_bd(2);     // thickness
    w.write_bs(number);
    write_3bd(w, extrusion);
  };
}

TEST(SimpleGeometry, Shapes) {
  for (const Vec extrusion : {kUp, kDown}) {
    SCOPED_TRACE(extrusion.z);
    const auto e = decode(&EntityDecoder::decode_shape,
                          shape({15.277, -20.359, 1}, 2, 0.5, 0.8, 300, extrusion));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, GeometryKind::shape);
    // Since decode checks that kind equals the variant index, alternative 22 is where the shape
    // payload lives.
    const cad::ShapeGeometry* g = std::get_if<22>(&e->geometry);
    ASSERT_NE(g, nullptr);
    // The insertion is unchanged under either extrusion, and the bounds collapse onto it.
    expect_near_point(g->insertion, {15.277f, -20.359f, 1});  // a world point
    EXPECT_EQ(g->size, 2.0f);
    EXPECT_EQ(g->rotation, 0.5f);
    EXPECT_EQ(g->width_factor, 0.8f);
    EXPECT_EQ(g->oblique, 0.25f);
    EXPECT_EQ(g->shape_number, 300);
    EXPECT_EQ(e->bounds.min, g->insertion);
    EXPECT_EQ(e->bounds.max, g->insertion);
  }
  // An x of 1e12 and a NaN y are each rejected.
  EXPECT_FALSE(decode(&EntityDecoder::decode_shape, shape({1e12, 0, 0}, 1, 0, 1, 1)));
  EXPECT_FALSE(decode(&EntityDecoder::decode_shape, shape({0, kNaN, 0}, 1, 0, 1, 1)));
}

TEST(SimpleGeometry, ReaderErrorsAddNothing) {
  const double corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  // Each fixture is first decoded whole to show it is accepted, then one bit short. The face is
  // listed with and without flags so that the cut falls on a different last field.
  const std::pair<Decode, Fixture> cases[] = {
      {&EntityDecoder::decode_line, r2000_line({1, 2, 0}, {3, 4, 0})},
      {&EntityDecoder::decode_circle, circle({0, 0, 0}, 1)},
      {&EntityDecoder::decode_arc, arc({0, 0, 0}, 1, kUp, 0, 1)},
      {&EntityDecoder::decode_ellipse, ellipse({0, 0, 0}, {1, 0, 0}, kUp, 0.5)},
      {&EntityDecoder::decode_point, point({1, 2, 0})},
      {&EntityDecoder::decode_ray, infinite_line({1, 1, 0}, {1, 0, 0})},
      {&EntityDecoder::decode_xline, infinite_line({1, 1, 0}, {1, 0, 0})},
      {&EntityDecoder::decode_solid, solid(0, corners)},
      {&EntityDecoder::decode_face3d, coded_face(kFace, std::nullopt)},
      {&EntityDecoder::decode_face3d, coded_face(kFace, 3)},
      {&EntityDecoder::decode_shape, shape({1, 2, 0}, 1, 0, 1, 1)},
  };
  for (const auto& [method, fixture] : cases) {
    EXPECT_TRUE(decode(method, fixture));
    EXPECT_FALSE(decode(method, fixture, DwgVersion::r2000, true));
  }
}

}  // namespace
