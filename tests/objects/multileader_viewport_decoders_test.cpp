/*
 * Tests EntityDecoder::decode_multileader and decode_viewport on hand-written bit fixtures, where
 * each fixture is a lambda that writes an entity body into a BitWriter. multileader writes the
 * roots with write_root and write_line and then the text content. The decoded geometry, pooled
 * points and bounds are checked, along with the limits on root counts and truncation. The viewport
 * helpers read the entity, its linked Viewport record and its ViewportGeometry. The viewport tests
 * check the frame and view values, and the finite fallbacks used when the view height or frame is
 * missing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/entity_decode.h"

namespace multileader_viewport_test {
namespace {

using cad::GeometryKind;
using dwg::DwgVersion;
using testsupport::BitFixture;
using testsupport::BitWriter;
using testsupport::DecodedGraph;

struct Vec {
  double x, y, z;
};

// One root with one line of `vertices`, ending at `landing`.
struct Root {
  std::vector<Vec> vertices;
  Vec landing;
};

struct MultiLeaderFields {
  std::vector<Root> roots;
  // A nonzero root_count overrides the count written, so a test can claim more roots than the
  // fixture actually writes.
  std::uint32_t root_count = 0;  // 0: the number of roots
  std::string text = "LEADER";
  double text_height = 0.18;
};

// Writes the vertex count and the vertices, then one fixed break record. From R2010 on, more
// fields follow, including a colour.
void write_line(BitWriter& w, DwgVersion version, const std::vector<Vec>& vertices) {
  w.write_bl(static_cast<std::uint32_t>(vertices.size()));
  for (const Vec& v : vertices) w.write_3bd(v.x, v.y, v.z);
  w.write_bl(1);  // one break record with one pair
  w.write_bl(0);
  w.write_bl(1);
  w.write_3bd(0, 0, 0);
  w.write_3bd(1, 1, 0);
  w.write_bl(0);  // line index
  if (version >= DwgVersion::r2010) {
    w.write_bs(1);
    w.write_cmc(static_cast<std::uint8_t>(version), 0, 0xC1000000);
    w.write_bl(0xFFFFFFFE);
    w.write_bd(0.0);
    w.write_bl(0);
  }
}

// Writes the landing and a direction, then a line count of 1 and one line. Each root therefore
// adds its vertices followed by its landing to the point pool: in kTwoRoots that is 1 + 1 = 2 and
// 2 + 1 = 3 points, giving leader_point_counts {2, 3}.
void write_root(BitWriter& w, DwgVersion version, const Root& root) {
  w.write_b(true);
  w.write_b(true);
  w.write_3bd(root.landing.x, root.landing.y, root.landing.z);
  w.write_3bd(-1, 0, 0);
  w.write_bl(0);  // break pairs
  w.write_bl(0);
  w.write_bd(0.36);
  w.write_bl(1);
  write_line(w, version, root.vertices);
  if (version >= DwgVersion::r2010) w.write_bs(0);
}

// The lambda captures by value ([=]), so the returned fixture keeps its own copy of the fields and
// version.
BitFixture multileader(DwgVersion version, const MultiLeaderFields& s) {
  return [=](BitWriter& w) {
    // From R2010 on, a leading short comes before the root count.
    if (version >= DwgVersion::r2010) w.write_bs(2);
    w.write_bl(s.root_count != 0 ? s.root_count : static_cast<std::uint32_t>(s.roots.size()));
    for (const Root& root : s.roots) write_root(w, version, root);
    w.write_bd(1.0);
    w.write_3bd(16.5, 14.5, 0);  // content base point
    w.write_bd(s.text_height);
    w.write_bd(0.18);
    w.write_bd(0.09);
    for (const std::uint16_t attachment : {1, 1, 2, 0}) w.write_bs(attachment);
    w.write_b(true);
    w.write_tv(s.text);
    w.write_3bd(0, 0, 1);
    w.write_3bd(17.76, 14.63, 0);
    w.write_3bd(1, 0, 0);
    w.write_bd(0.0);  // more of the text content follows
  };
}

// A cut_bits of 0 decodes the whole fixture.
DecodedGraph decode_multileader(const BitFixture& fixture, DwgVersion version,
                                std::uint64_t cut_bits = 0) {
  return testsupport::decode_with(&dwg::EntityDecoder::decode_multileader, fixture, version,
                                  cut_bits);
}

// Takes the variant alternative at GeometryKind::multileader's index and dereferences the pointer
// it holds; std::get throws if the entity holds another kind.
const cad::MultiLeaderGeometry& multileader_of(const cad::SceneGraph& graph) {
  return *std::get<static_cast<std::size_t>(GeometryKind::multileader)>(
              graph.entities()[0].geometry)
              .get();
}

// The first root has one vertex (20.36, 13.74) and lands at (18.21, 14.54); the second has two
// vertices and lands at (22, 14.54).
const MultiLeaderFields kTwoRoots{
    {{{{20.36, 13.74, 0}}, {18.21, 14.54, 0}}, {{{30, 5, 0}, {25, 10, 0}}, {22, 14.54, 0}}}};

TEST(MultiLeaderDecoder, LinesEndAtTheirLandingAndTextIsRead) {
  for (const DwgVersion version : {DwgVersion::r2000, DwgVersion::r2004, DwgVersion::r2010}) {
    SCOPED_TRACE(static_cast<int>(version));
    const DecodedGraph graph = decode_multileader(multileader(version, kTwoRoots), version);
    ASSERT_EQ(graph->entity_count(), 1u);
    const cad::MultiLeaderGeometry& m = multileader_of(*graph);
    EXPECT_EQ(m.text, "LEADER");
    EXPECT_FLOAT_EQ(m.text_height, 0.18f);
    EXPECT_FLOAT_EQ(m.text_location.x, 17.76f);
    EXPECT_FLOAT_EQ(m.text_direction.x, 1.0f);
    EXPECT_FLOAT_EQ(m.base_point.x, 16.5f);
    EXPECT_EQ(m.leader_count, 2);
    EXPECT_EQ(m.leader_point_counts, (std::vector<std::int32_t>{2, 3}));
    // The pool holds the points root by root, vertices before landing: points[3] is (25, 10) and
    // points[4] is the second landing.
    const auto points = testsupport::pool_points(*graph, m.first_point, m.point_count);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_FLOAT_EQ(points[0].x, 20.36f);
    EXPECT_FLOAT_EQ(points[1].x, 18.21f);
    EXPECT_FLOAT_EQ(points[3].y, 10.0f);
    EXPECT_FLOAT_EQ(points[4].x, 22.0f);
    const cad::Entity& entity = graph->entities()[0];
    EXPECT_EQ(entity.kind, GeometryKind::multileader);
    // The min x of 16.5 comes from the content base point, and the max x of 30 from the vertex
    // (30, 5).
    EXPECT_FLOAT_EQ(entity.bounds.min.x, 16.5f);
    EXPECT_FLOAT_EQ(entity.bounds.max.x, 30.0f);
  }
}

TEST(MultiLeaderDecoder, BoundsAndRejects) {
  // The 5e12 vertex is dropped and (1, 2) is kept, while the 5e12 landing stays, giving a count of
  // 2. A text height of 0 is replaced by 3.5.
  MultiLeaderFields far_vertex{{{{{5e12, 0, 0}, {1, 2, 0}}, {5e12, 3, 0}}}};
  far_vertex.text_height = 0.0;
  const DecodedGraph graph =
      decode_multileader(multileader(DwgVersion::r2000, far_vertex), DwgVersion::r2000);
  ASSERT_EQ(graph->entity_count(), 1u);
  const cad::MultiLeaderGeometry& m = multileader_of(*graph);
  // A line vertex beyond 1e12 is dropped; the landing is kept when finite.
  EXPECT_EQ(m.leader_point_counts, (std::vector<std::int32_t>{2}));
  // first_point + 1 is the landing, which follows the single kept vertex.
  EXPECT_FLOAT_EQ(graph->points()[static_cast<std::size_t>(m.first_point) + 1].x, 5e12f);
  EXPECT_FLOAT_EQ(m.text_height, 3.5f);

  // A count of 101 is rejected outright. A count of 100 with only two roots written runs past the
  // end of the bits. Both must decode no entity.
  MultiLeaderFields too_many = kTwoRoots;
  too_many.root_count = 101;
  MultiLeaderFields beyond_bits = kTwoRoots;
  beyond_bits.root_count = 100;
  for (const MultiLeaderFields& fields : {too_many, beyond_bits}) {
    EXPECT_EQ(decode_multileader(multileader(DwgVersion::r2000, fields), DwgVersion::r2000)
                  ->entity_count(),
              0u);
  }
  // Truncated inside the text content.
  EXPECT_EQ(decode_multileader(multileader(DwgVersion::r2000, kTwoRoots), DwgVersion::r2000, 70)
                ->entity_count(),
            0u);
}

// VIEWPORT: centre, size and, from R2000 on, the view.
struct ViewportFields {
  double width = 8.4;
  double height = 6.4;
  double view_height = 9.2287;
};

// For R14 the fixture stops after the centre and the size, so the decoder has no view data to
// read.
BitFixture viewport(DwgVersion version, const ViewportFields& s) {
  return [=](BitWriter& w) {
    w.write_3bd(5.25, 4.0, 0);
    w.write_bd(s.width);
    w.write_bd(s.height);
    if (version == DwgVersion::r14) return;
    w.write_3bd(1, 2, 0);  // target
    w.write_3bd(0, 0, 1);
    w.write_bd(0.5);  // twist
    w.write_bd(s.view_height);
    for (const double value : {50.0, 0.0, 0.0, 0.0}) w.write_bd(value);
    w.write_rd(6.0);  // view centre
    w.write_rd(4.5);
  };
}

// The entity links to the graph's viewports through viewport_index; record() assumes that index is
// not negative.
struct DecodedViewport {
  DecodedGraph graph;
  const cad::Entity& entity() const { return graph->entities()[0]; }
  const cad::Viewport& record() const {
    return graph->viewports()[static_cast<std::size_t>(entity().viewport_index)];
  }
  const cad::ViewportGeometry& geometry() const {
    return *entity().payload<GeometryKind::viewport>();
  }
};

DecodedViewport decode_viewport(DwgVersion version, const ViewportFields& fields,
                                std::uint64_t cut_bits = 0) {
  return {testsupport::decode_with(&dwg::EntityDecoder::decode_viewport, viewport(version, fields),
                                   version, cut_bits)};
}

TEST(ViewportDecoder, FrameAndViewCentre) {
  const DecodedViewport v = decode_viewport(DwgVersion::r2000, {});
  ASSERT_EQ(v.graph->entity_count(), 1u);
  ASSERT_EQ(v.graph->viewports().size(), 1u);
  EXPECT_EQ(v.entity().space, cad::kPaperSpace);
  EXPECT_TRUE(v.record().is_entity);
  EXPECT_EQ(v.record().layout_index, -1);
  EXPECT_FLOAT_EQ(v.record().width, 8.4f);
  // The view centre is its own point, not the target.
  EXPECT_FLOAT_EQ(v.record().view_center.x, 6.0f);
  EXPECT_FLOAT_EQ(v.record().view_center.y, 4.5f);
  EXPECT_FLOAT_EQ(v.record().view_target.y, 2.0f);
  EXPECT_FLOAT_EQ(v.record().view_height, 9.2287f);
  EXPECT_FLOAT_EQ(v.record().view_ratio, static_cast<float>(6.4 / 9.2287));
  EXPECT_FLOAT_EQ(v.record().twist_angle, 0.5f);
  EXPECT_FLOAT_EQ(v.entity().bounds.min.x, 1.05f);
  EXPECT_FLOAT_EQ(v.entity().bounds.max.y, 7.2f);
  EXPECT_FLOAT_EQ(v.geometry().scale, static_cast<float>(6.4 / 9.2287));
  EXPECT_FLOAT_EQ(v.geometry().view_width, static_cast<float>(9.2287 * 8.4 / 6.4));
  EXPECT_EQ(v.geometry().status, 1);
  EXPECT_TRUE(v.geometry().present);
}

// With no usable view, the record falls back to view_height 0, view_ratio 1 and the frame centre
// 5.25 as the view centre. Without a frame, the width is 0, the record bounds are empty and the
// entity bounds collapse to the centre.
TEST(ViewportDecoder, InvalidViewsKeepFiniteNumbers) {
  const struct {
    const char* name;
    DwgVersion version;
    ViewportFields fields;
    std::uint64_t cut_bits;
    bool frame;
    bool scale;
  } cases[] = {
      {"view height 0", DwgVersion::r2000, {8.4, 6.4, 0.0}, 0, true, false},
      {"view height NaN", DwgVersion::r2000, {8.4, 6.4, std::nan("")}, 0, true, false},
      {"width 0", DwgVersion::r2000, {0.0, 6.4, 9.2}, 0, false, true},
      {"R14 frame only", DwgVersion::r14, {}, 0, true, false},
      {"truncated view", DwgVersion::r2000, {}, 8, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedViewport v = decode_viewport(c.version, c.fields, c.cut_bits);
    ASSERT_EQ(v.graph->entity_count(), 1u);
    const cad::Viewport& record = v.record();
    EXPECT_EQ(record.view_height, 0.0f);
    EXPECT_EQ(record.view_ratio, 1.0f);
    EXPECT_FLOAT_EQ(record.view_center.x, 5.25f);
    EXPECT_EQ(record.width, c.frame ? 8.4f : 0.0f);
    EXPECT_EQ(record.bounds.empty(), !c.frame);
    EXPECT_FLOAT_EQ(v.entity().bounds.min.x, c.frame ? 1.05f : 5.25f);
    // The entity keeps its reads; without a view height it has no scale.
    EXPECT_EQ(v.geometry().scale > 0.0f, c.scale);
    EXPECT_TRUE(std::isfinite(v.geometry().view_width));
    EXPECT_TRUE(std::isfinite(v.geometry().view_height));
  }
  // Without a centre nothing is added.
  const DecodedViewport none = decode_viewport(DwgVersion::r14, {}, 140);
  EXPECT_EQ(none.graph->entity_count(), 0u);
  EXPECT_TRUE(none.graph->viewports().empty());
}

}  // namespace
}  // namespace multileader_viewport_test
