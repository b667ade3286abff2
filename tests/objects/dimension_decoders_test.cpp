/*
 * Encodes dimension and leader entities with a bit writer, decodes them through EntityDecoder into
 * a scene graph, and checks where points, text, flags and bounds land. write_common writes the
 * data shared by all dimension types in version order. dimension() then appends the points
 * specific to each type, so that stored point n is (n, 10n, 0) and the expected tables show which
 * stored point reaches each slot. decode_dimension and decode_leader can cut the stream short to
 * test rejection. The leader tests check vertex framing across versions and the limits on vertex
 * counts and coordinates.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/entity_decode.h"

namespace dimension_test {
namespace {

using cad::GeometryKind;
using cad::Point3f;
using dwg::DwgVersion;
using testsupport::BitFixture;
using testsupport::BitWriter;
using testsupport::DecodedGraph;

struct Vec {
  double x, y, z;
};

// The common dimension data with the default extrusion unless given.
struct Common {
  // Written only from R2000 on; the decoder formats it into the dimension text, e.g. 3.14159
  // becomes "3.14".
  double measurement = 3.14159;
  // When not empty, this text replaces the formatted measurement.
  const char* user_text = "";
  Vec extrusion{0, 0, 1};
};

// Writes the fields shared by every dimension type, in the order the decoder reads them. Versions
// add fields at fixed points: a leading RC from R2010, two BS, a BD and the measurement from
// R2000, and three bits from R2007.
void write_common(BitWriter& w, DwgVersion version, const Common& c) {
  if (version >= DwgVersion::r2010) w.write_rc(1);
  w.write_3bd(c.extrusion.x, c.extrusion.y, c.extrusion.z);
  w.write_rd(5.0);  // text midpoint
  w.write_rd(6.0);
  w.write_bd(0.0);  // elevation
  // The flags byte; the first test expects 0x0B back in d.flags.
  w.write_rc(0x0B);
  w.write_tv(c.user_text);
  w.write_bd(0.25);  // text rotation
  w.write_bd(0.0);
  w.write_3bd(1, 1, 1);
  w.write_bd(0.0);
  if (version >= DwgVersion::r2000) {
    w.write_bs(5);
    w.write_bs(1);
    w.write_bd(1.0);
    w.write_bd(c.measurement);
    // Only the middle bit of the three is true, and the test expects flip_arrow1 to be true
    // exactly from R2007 on.
    if (version >= DwgVersion::r2007) {
      w.write_b(false);
      w.write_b(true);
      w.write_b(false);
    }
  }
  w.write_rd(0.0);  // 12-point
  w.write_rd(0.0);
}

// A dimension whose n-th stored point is (n, 10n, 0), n from 1.
BitFixture dimension(std::int32_t type, DwgVersion version, const Common& c = {}) {
  return [=](BitWriter& w) {
    write_common(w, version, c);
    // Types 23 and 24 store four points, 25 and 26 store two, and the others store three.
    const int count = type == 23 || type == 24 ? 4 : (type == 25 || type == 26 ? 2 : 3);
    // Type 24 writes an extra 2RD (7, 70) before its points, which the test expects in slot 0.
    if (type == 24) {
      w.write_rd(7.0);
      w.write_rd(70.0);
    }
    for (int n = 1; n <= count; ++n) w.write_3bd(n, 10.0 * n, 0);
    if (type == 20) w.write_rc(0);
    // Types 21, 22, 25 and 26 end with a 0.5 BD; type 21 adds one more zero BD after it.
    if (type >= 21 && type != 23 && type != 24) w.write_bd(0.5);
    if (type == 21) w.write_bd(0.0);
  };
}

// Decodes one dimension with its type given explicitly. cut_bits is passed through to
// decode_into_graph, and the tests pass 1 to make the data fall short.
DecodedGraph decode_dimension(const BitFixture& fixture, DwgVersion version, std::int32_t type,
                              std::uint64_t cut_bits = 0) {
  return testsupport::decode_into_graph(
      fixture,
      [&](dwg::EntityDecoder& d, const cad::Entity& tmpl, cad::SceneGraph& graph) {
        d.decode_dimension(tmpl, graph, dwg::VersionFeatures(version), type);
      },
      cut_bits);
}

// Takes the dimension geometry of the first entity by its variant index; the caller must first
// assert that one entity exists.
const cad::DimensionGeometry& dimension_of(const cad::SceneGraph& graph) {
  return *std::get<static_cast<std::size_t>(GeometryKind::dimension)>(graph.entities()[0].geometry)
              .get();
}

void expect_points(const cad::DimensionGeometry& d, const std::array<Point3f, 6>& expected) {
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(d.points[i].x, expected[i].x);
    EXPECT_FLOAT_EQ(d.points[i].y, expected[i].y);
    EXPECT_FLOAT_EQ(d.points[i].z, expected[i].z);
  }
}

// Slot 1 always holds the text midpoint (5, 6) from write_common. The other slots depend on the
// type, e.g. type 21 puts its third stored point (3, 30) in slot 0 and its first two in slots 2
// and 3, while type 26 swaps the two points of type 25.
TEST(DimensionDecoder, EachTypePutsItsPointsInTheirSlots) {
  const Point3f mid{5, 6, 0};
  const Point3f o{0, 0, 0};
  const struct {
    std::int32_t type;
    std::array<Point3f, 6> points;
  } cases[] = {
      {20, {{{1, 10, 0}, mid, {2, 20, 0}, {3, 30, 0}, o, o}}},
      {21, {{{3, 30, 0}, mid, {1, 10, 0}, {2, 20, 0}, o, o}}},
      {22, {{{3, 30, 0}, mid, {1, 10, 0}, {2, 20, 0}, o, o}}},
      {23, {{{1, 10, 0}, mid, {2, 20, 0}, {3, 30, 0}, {4, 40, 0}, o}}},
      {24, {{{7, 70, 0}, mid, {1, 10, 0}, {2, 20, 0}, {3, 30, 0}, {4, 40, 0}}}},
      {25, {{{1, 10, 0}, mid, o, o, {2, 20, 0}, o}}},
      {26, {{{2, 20, 0}, mid, o, o, {1, 10, 0}, o}}},
  };
  // R14 has no measurement, R2000 adds it, and R2018 also has the three R2007 bits.
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2018}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "type " << c.type << " version " << static_cast<int>(version));
      const DecodedGraph graph = decode_dimension(dimension(c.type, version), version, c.type);
      ASSERT_EQ(graph->entity_count(), 1u);
      const cad::Entity& entity = graph->entities()[0];
      EXPECT_EQ(entity.kind, GeometryKind::dimension);
      EXPECT_EQ(entity.layer, 4);
      const cad::DimensionGeometry& d = dimension_of(*graph);
      expect_points(d, c.points);
      EXPECT_EQ(d.flags, 0x0B);
      EXPECT_FLOAT_EQ(d.text_rotation, 0.25f);
      EXPECT_EQ(d.flip_arrow1, version >= DwgVersion::r2007);
      // The box runs from the first point to the text midpoint.
      EXPECT_FLOAT_EQ(entity.bounds.max.y, std::max(c.points[0].y, mid.y));
    }
  }
}

// Covers formatting with two decimals, user text taking precedence, measurement 0 giving no text,
// R14 having none, and very large values switching to exponent form such as "1e+300".
TEST(DimensionDecoder, MeasurementTextAndRejects) {
  const struct {
    const char* name;
    DwgVersion version;
    Common common;
    std::string text;
  } texts[] = {
      {"two decimals", DwgVersion::r2000, {3.14159, "", {0, 0, 1}}, "3.14"},
      {"user text wins", DwgVersion::r2000, {3.14159, "<>mm", {0, 0, 1}}, "<>mm"},
      {"measurement 0", DwgVersion::r2000, {0.0, "", {0, 0, 1}}, ""},
      {"R14 stores none", DwgVersion::r14, {3.14159, "", {0, 0, 1}}, ""},
      {"huge value stays short", DwgVersion::r2000, {1e300, "", {0, 0, 1}}, "1e+300"},
      {"largest double",
       DwgVersion::r2000,
       {1.7976931348623157e308, "", {0, 0, 1}},
       "1.79769e+308"},
  };
  for (const auto& c : texts) {
    SCOPED_TRACE(c.name);
    const DecodedGraph graph = decode_dimension(dimension(22, c.version, c.common), c.version, 22);
    ASSERT_EQ(graph->entity_count(), 1u);
    EXPECT_EQ(dimension_of(*graph).text, c.text);
  }

  // A mirrored extrusion maps the object-coordinate points.
  const DecodedGraph mirrored = decode_dimension(
      dimension(25, DwgVersion::r2000, {1.0, "", {0, 0, -1}}), DwgVersion::r2000, 25);
  ASSERT_EQ(mirrored->entity_count(), 1u);
  EXPECT_FLOAT_EQ(dimension_of(*mirrored).points[0].x, -1.0f);

  // Cutting one bit from the data rejects the dimension, so the graph has no entity.
  EXPECT_EQ(
      decode_dimension(dimension(22, DwgVersion::r2000), DwgVersion::r2000, 22, 1)->entity_count(),
      0u);
  // A class-based dimension reads the common data and is rejected.
  EXPECT_EQ(
      decode_dimension(dimension(22, DwgVersion::r2000), DwgVersion::r2000, 512)->entity_count(),
      0u);
}

// LEADER: flag, annotation type, path type, vertices, then the tail.
struct LeaderFields {
  // count is the BL that the decoder reads, while written is how many vertices actually follow.
  // Setting count above written lets a test claim more vertices than the bits left can hold.
  std::uint16_t path_type = 1;
  std::uint32_t count = 3;
  std::uint32_t written = 3;
  // Replaces the x of vertex 0 only, so that a single out-of-range coordinate can be tested.
  double first_x = 1.0;
  bool arrowhead = true;
};

BitFixture leader(DwgVersion version, const LeaderFields& s) {
  return [=](BitWriter& w) {
    w.write_b(false);
    w.write_bs(0);
    w.write_bs(s.path_type);
    w.write_bl(s.count);
    // Vertex i is (i, 2i, 0), except that vertex 0 uses first_x. With the defaults this gives
    // (1,0,0), (1,2,0) and (2,4,0), so the bounds have min x 1 and max y 4.
    for (std::uint32_t i = 0; i < s.written; ++i) w.write_3bd(i == 0 ? s.first_x : i, 2.0 * i, 0);
    w.write_3bd(1, 0, 0);  // origin
    w.write_3bd(0, 0, 1);  // extrusion
    w.write_3bd(0, 1, 0);  // x direction
    w.write_3bd(0, 0, 0);
    w.write_3bd(0, -0.09, 0);
    // R14 has one extra BD here; every version before R2010 has two more.
    if (version == DwgVersion::r14) w.write_bd(0.09);
    if (version < DwgVersion::r2010) {
      w.write_bd(0.18);
      w.write_bd(0.82);
    }
    w.write_b(false);
    w.write_b(s.arrowhead);
    // The R14 tail has more fields than the later one, so a tail read with the wrong layout would
    // misframe the data.
    if (version == DwgVersion::r14) {
      w.write_bs(8);
      w.write_bd(0.24);
      w.write_b(false);
      w.write_b(false);
      w.write_bs(256);
      w.write_bs(256);
      w.write_b(false);
      w.write_b(false);
    } else {
      w.write_bs(8);
      w.write_b(false);
      w.write_b(false);
    }
  };
}

DecodedGraph decode_leader(const BitFixture& fixture, DwgVersion version,
                           std::uint64_t cut_bits = 0) {
  return testsupport::decode_with(&dwg::EntityDecoder::decode_leader, fixture, version, cut_bits);
}

TEST(LeaderDecoder, VerticesAndFlagsInEveryVersion) {
  for (const DwgVersion version :
       {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2004, DwgVersion::r2010}) {
    SCOPED_TRACE(static_cast<int>(version));
    // Path type 1 takes a byte-coded BS: the vertex count after it frames
    // only when the path type is read as one.
    const DecodedGraph graph = decode_leader(leader(version, {}), version);
    ASSERT_EQ(graph->entity_count(), 1u);
    const cad::Entity& entity = graph->entities()[0];
    ASSERT_EQ(entity.kind, GeometryKind::leader);
    const auto& l = std::get<static_cast<std::size_t>(GeometryKind::leader)>(entity.geometry);
    EXPECT_EQ(l.path_flag_a, 1);
    EXPECT_EQ(l.path_flag_b, 1);
    EXPECT_FLOAT_EQ(l.x_direction.y, 1.0f);
    // The vertices live in the graph's shared point pool, addressed by first_point and
    // point_count.
    const auto points = testsupport::pool_points(*graph, l.first_point, l.point_count);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[2].x, 2.0f);
    EXPECT_FLOAT_EQ(points[2].y, 4.0f);
    EXPECT_FLOAT_EQ(entity.bounds.min.x, 1.0f);
    EXPECT_FLOAT_EQ(entity.bounds.max.y, 4.0f);
    // A truncated tail rejects the leader.
    EXPECT_EQ(decode_leader(leader(version, {}), version, 1)->entity_count(), 0u);
  }
}

// Zero vertices are rejected, 1000 are accepted and 1001 are rejected. A count of 1000 with only 3
// vertices written is also rejected, and so is an x of 1e12. An accepted leader puts exactly count
// points into the pool; a rejected one puts none.
TEST(LeaderDecoder, CountsAndCoordinatesAreBounded) {
  const struct {
    const char* name;
    LeaderFields fields;
    bool accepted;
  } cases[] = {
      {"no vertex", {1, 0, 0, 1.0, true}, false},
      {"1000 vertices", {1, 1000, 1000, 1.0, true}, true},
      {"1001 vertices", {1, 1001, 1001, 1.0, true}, false},
      {"count beyond the bits left", {1, 1000, 3, 1.0, true}, false},
      {"x of 1e12", {1, 3, 3, 1e12, true}, false},
      {"straight path without arrowhead", {0, 2, 2, 1.0, false}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedGraph graph =
        decode_leader(leader(DwgVersion::r2000, c.fields), DwgVersion::r2000);
    EXPECT_EQ(graph->entity_count(), c.accepted ? 1u : 0u);
    EXPECT_EQ(graph->points().size(), c.accepted ? c.fields.count : 0u);
  }
}

}  // namespace
}  // namespace dimension_test
