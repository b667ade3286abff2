// Polyface and polygon meshes: header, vertex and face objects, SEQEND; one
// edge set of all the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "export/write_counts.h"
#include "tests/export/writer_drawing.h"
#include "tests/support/bit_writer.h"
#include "tests/support/dispatch_run.h"

namespace polyface_test {

using dwg::DwgVersion;
using testsupport::BitFixture;
using testsupport::BitWriter;
using testsupport::DispatchRun;

// The vertex and face counts, BS as the real drawings store them, and from
// R2004 the owned-object count.
BitFixture pface_header(std::uint16_t vertices, std::uint16_t faces, DwgVersion version) {
  return [=](BitWriter& w) {
    w.write_bs(vertices);
    w.write_bs(faces);
    if (version >= DwgVersion::r2004) w.write_bl(std::uint32_t{vertices} + faces);
  };
}

// A polygon mesh header as the real drawing stores it: flags, curve type,
// the m and n vertex counts, the m and n densities; from R2004 the
// owned-object count.
BitFixture mesh_header(std::uint16_t m, std::uint16_t n, DwgVersion version) {
  return [=](BitWriter& w) {
    w.write_bs(16);  // flags: a polygon mesh
    w.write_bs(0);   // curve type
    w.write_bs(m);
    w.write_bs(n);
    w.write_bs(0);
    w.write_bs(0);
    if (version >= DwgVersion::r2004) w.write_bl(std::uint32_t{m} * n);
  };
}

BitFixture pface_vertex(double x, double y, double z) {
  return [=](BitWriter& w) {
    w.write_rc(0xC0);
    w.write_3bd(x, y, z);
  };
}

BitFixture pface_face(std::array<std::int16_t, 4> indices) {
  return [=](BitWriter& w) {
    for (const std::int16_t i : indices) w.write_bs(static_cast<std::uint16_t>(i));
  };
}

void pface_nothing(BitWriter&) {}

using Edge = std::array<cad::Point3f, 2>;

// The entities added but the placeholders of headers that made nothing.
std::size_t drawn_entities(const cad::SceneGraph& graph) {
  return static_cast<std::size_t>(
      std::count_if(graph.entities().begin(), graph.entities().end(),
                    [](const cad::Entity& e) { return e.kind != cad::GeometryKind::placeholder; }));
}

// The edges of every entity added: each an edge set of the header, its
// vertices in pairs.
std::vector<Edge> edges_of(const cad::SceneGraph& graph) {
  std::vector<Edge> edges;
  for (const cad::Entity& e : graph.entities()) {
    if (e.kind == cad::GeometryKind::placeholder) continue;
    EXPECT_EQ(e.kind, cad::GeometryKind::polyline);
    const cad::PolylineGeometry* set = e.polyline();
    if (set == nullptr) continue;
    EXPECT_TRUE(set->edges);
    EXPECT_FALSE(set->closed);
    EXPECT_TRUE(set->bulges.empty());
    EXPECT_EQ(set->point_count % 2, 0);
    for (std::int32_t i = 0; i + 1 < set->point_count; i += 2) {
      const auto at = static_cast<std::size_t>(set->first_point + i);
      edges.push_back({graph.points()[at], graph.points()[at + 1]});
    }
  }
  return edges;
}

// Start and end x of every edge added.
std::vector<std::array<float, 2>> pface_edges_x(const cad::SceneGraph& graph) {
  std::vector<std::array<float, 2>> xs;
  for (const Edge& edge : edges_of(graph)) xs.push_back({edge[0].x, edge[1].x});
  return xs;
}

using Face = std::array<std::int16_t, 4>;

// Five vertices at x = 1..5 and the faces, by default those of the real
// drawing's polyface: (1, 2, 3, -4) and (-1, 4, 5, 0); then its SEQEND.
void write_polyface(DispatchRun& run, std::uint16_t nv = 5, std::uint16_t nf = 2,
                    const std::vector<Face>& faces = {{1, 2, 3, -4}, {-1, 4, 5, 0}}) {
  run.object(dwg::kTypePolylinePface, 0x70, pface_header(nv, nf, run.version));
  for (int i = 1; i <= 5; ++i)
    run.object(dwg::kTypeVertexPface, 0x70 + i, pface_vertex(i, 10 * i, 0), 0x70);
  std::uint64_t handle = 0x76;
  for (const Face& face : faces)
    run.object(dwg::kTypeVertexPfaceFace, handle++, pface_face(face), 0x70);
  run.object(dwg::kTypeSeqend, handle, pface_nothing, 0x70);
}

TEST(PolyfaceDecoders, FacesBecomeTheirVisibleEdgesAtTheSeqend) {
  for (const DwgVersion version : {DwgVersion::r2000, DwgVersion::r2004, DwgVersion::r2018}) {
    SCOPED_TRACE(static_cast<int>(version));
    DispatchRun run;
    run.version = version;
    write_polyface(run);
    // The edges from -4 and -1, both the diagonal 4-1, are hidden.
    const std::vector<std::array<float, 2>> expected = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}};
    EXPECT_EQ(pface_edges_x(run.graph), expected);
    ASSERT_EQ(run.graph.entity_count(), 1u);
    const cad::Entity& edges = run.graph.entities()[0];
    EXPECT_EQ(edges.handle, 0x70u);
    EXPECT_EQ(edges.layer, 0x70);
    EXPECT_EQ(edges.type_code, dwg::kTypePolylinePface);
    EXPECT_EQ(edges_of(run.graph)[1][1].y, 30.0f);
    // The box of all the vertices the edges join.
    EXPECT_EQ(edges.bounds.min, (cad::Point3f{1, 10, 0}));
    EXPECT_EQ(edges.bounds.max, (cad::Point3f{5, 50, 0}));
    EXPECT_EQ(run.context.dispatch.entities_decoded_by_type[dwg::kTypePolylinePface], 1u);
    EXPECT_EQ(run.context.dispatch.entities_decoded_by_type[dwg::kTypeVertexPfaceFace], 2u);
  }
}

// The objects of a type counted as decode failures.
std::uint64_t failed(DispatchRun& run, std::int32_t type) {
  return run.context.dispatch.entities_decoded_by_type[dwg::failure_key(type)];
}

// What a header drops, and a header that adds nothing, count as failures;
// without a run its parts join nothing.
TEST(PolyfaceDecoders, CountsBoundWhatTheRunTakes) {
  struct Case {
    const char* name;
    std::uint16_t nv, nf;
    std::size_t edges;
    std::uint64_t failed_headers, failed_vertices, failed_faces;
  };
  const Case cases[] = {
      {"no vertices announced: no run", 0, 2, 0, 1, 5, 2},
      {"no faces announced: no run", 5, 0, 0, 1, 5, 2},
      // Counts of 256 and more take the BS's 16 bits.
      {"counts of 257 and 300", 300, 257, 5, 0, 0, 0},
      {"the largest counts", 65'535, 65'535, 5, 0, 0, 0},
      {"one face only: the second is dropped", 5, 1, 3, 0, 0, 1},
      // Vertices 4 and 5 are dropped, and so both faces, which name them.
      {"three vertices only", 3, 2, 0, 1, 2, 2},
      {"two vertices only", 2, 2, 0, 1, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DispatchRun run;
    write_polyface(run, c.nv, c.nf);
    run.finish();
    EXPECT_EQ(edges_of(run.graph).size(), c.edges);
    EXPECT_EQ(drawn_entities(run.graph), c.edges == 0 ? 0u : 1u);
    EXPECT_EQ(failed(run, dwg::kTypePolylinePface), c.failed_headers);
    EXPECT_EQ(failed(run, dwg::kTypeVertexPface), c.failed_vertices);
    EXPECT_EQ(failed(run, dwg::kTypeVertexPfaceFace), c.failed_faces);
  }
}

// Crafted faces over the five vertices: the edges decoded, the faces that
// fail, and what the writer makes of the edge set.
TEST(PolyfaceDecoders, FacesDrawTheirVisibleEdgesAndSkipALoneVertex) {
  struct Case {
    const char* name;
    std::vector<Face> faces;
    std::vector<std::array<float, 2>> edges;  // start and end x
    std::int32_t skipped;                     // by the writer
    std::uint64_t failed_faces, failed_headers;
  };
  const Case cases[] = {
      {"a quadrilateral", {{1, 2, 3, 4}}, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, 0, 0, 0},
      {"the edges from negative numbers are hidden", {{1, -2, 3, -4}}, {{1, 2}, {3, 4}}, 0, 0, 0},
      {"an unused number between others", {{1, 0, 2, 3}}, {{1, 2}, {2, 3}, {3, 1}}, 0, 0, 0},
      // A face of one vertex, one of two and a whole one.
      {"the faces of a real R2000 polyface",
       {{2, 0, 0, 0}, {3, 4, 0, 0}, {1, 5, 4, 3}},
       {{3, 4}, {1, 5}, {5, 4}, {4, 3}, {3, 1}},
       1,
       0,
       0},
      {"two vertices, one direction hidden", {{-3, 4, 0, 0}}, {{3, 4}}, 0, 0, 0},
      // Sound but invisible: neither drawn nor skipped, and no failure.
      {"two vertices, both directions hidden", {{-3, -4, 0, 0}}, {}, 0, 0, 0},
      {"one vertex only", {{0, -5, 0, 0}}, {}, 1, 0, 0},
      {"a number beyond the vertices drops its face",
       {{1, 2, 6, 0}, {1, 2, 3, 0}},
       {{1, 2}, {2, 3}, {3, 1}},
       0,
       1,
       0},
      // A header that makes nothing stays as a placeholder, which is skipped.
      {"a hidden number beyond the vertices", {{-6, 1, 0, 0}}, {}, 1, 1, 1},
      {"no number at all", {{0, 0, 0, 0}}, {}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DispatchRun run;
    write_polyface(run, 5, static_cast<std::uint16_t>(c.faces.size()), c.faces);
    run.finish();
    EXPECT_EQ(pface_edges_x(run.graph), c.edges);
    EXPECT_EQ(failed(run, dwg::kTypeVertexPfaceFace), c.failed_faces);
    EXPECT_EQ(failed(run, dwg::kTypePolylinePface), c.failed_headers);
    EXPECT_EQ(failed(run, dwg::kTypeVertexPface), 0u);
    std::vector<std::int32_t> entities(run.graph.entity_count());
    std::iota(entities.begin(), entities.end(), 0);
    const writer_test::WriteRun written = writer_test::run_writer(run.graph, entities);
    EXPECT_EQ(written.features_written, static_cast<std::int32_t>(c.edges.size()));
    EXPECT_EQ(written.skipped, c.skipped);
    for (const cad::Entity& entity : run.graph.entities()) {
      EXPECT_EQ(dwg::feature_outcomes(entity, run.graph.points()),
                static_cast<std::int64_t>(c.edges.size()) + c.skipped);
    }
  }
}

TEST(PolyfaceDecoders, VerticesJoinOnlyAHeaderOfTheirShape) {
  // Polyface vertices and faces that a 3D polyline header owns join nothing.
  DispatchRun run;
  run.object(dwg::kTypePolyline3d, 0x60, [](BitWriter& w) {
    w.write_rc(0);
    w.write_rc(0);
  });
  run.object(dwg::kTypeVertex3d, 0x61, pface_vertex(1, 0, 0), 0x60);
  run.object(dwg::kTypeVertexPface, 0x62, pface_vertex(2, 0, 0), 0x60);
  run.object(dwg::kTypeVertexPfaceFace, 0x63, pface_face({1, 2, 1, 0}), 0x60);
  run.object(dwg::kTypeVertex3d, 0x64, pface_vertex(3, 0, 0), 0x60);
  run.object(dwg::kTypeSeqend, 0x65, pface_nothing, 0x60);
  ASSERT_EQ(run.graph.entity_count(), 1u);
  EXPECT_EQ(run.graph.entities()[0].polyline()->point_count, 2);
  dwg::TypeCountMap& decoded = run.context.dispatch.entities_decoded_by_type;
  EXPECT_EQ(decoded[dwg::kTypeVertexPface + 10000], 1u);
  EXPECT_EQ(decoded[dwg::kTypeVertexPfaceFace + 10000], 1u);
  EXPECT_EQ(decoded[dwg::kTypeVertex3d], 2u);
}

TEST(PolyfaceDecoders, MeshesBecomeTheirGridEdges) {
  struct Case {
    const char* name;
    std::uint16_t m, n;
    std::uint32_t vertices;
    std::size_t edges;
    std::uint64_t failed_headers, failed_vertices;
  };
  const Case cases[] = {
      {"2 x 3 mesh", 2, 3, 6, 7, 0, 0},
      {"a vertex missing: nothing", 2, 3, 5, 0, 1, 0},
      {"extra vertices are dropped", 2, 3, 8, 7, 0, 2},
      {"a side above the limit: no run", 10'001, 1, 2, 0, 1, 2},
  };
  for (const DwgVersion version : {DwgVersion::r2000, DwgVersion::r2004}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " version " << static_cast<int>(version));
      DispatchRun run;
      run.version = version;
      run.object(dwg::kTypePolylineMesh, 0x80, mesh_header(c.m, c.n, version));
      for (std::uint32_t i = 0; i < c.vertices; ++i) {
        run.object(dwg::kTypeVertexMesh, 0x81 + i, pface_vertex(i % 3, i / 3, 0), 0x80);
      }
      run.object(dwg::kTypeSeqend, 0x90, pface_nothing, 0x80);
      run.finish();
      const std::vector<Edge> edges = edges_of(run.graph);
      EXPECT_EQ(edges.size(), c.edges);
      EXPECT_EQ(failed(run, dwg::kTypePolylineMesh), c.failed_headers);
      EXPECT_EQ(failed(run, dwg::kTypeVertexMesh), c.failed_vertices);
      if (c.edges != 7) continue;
      // Rows first: (0,0)-(1,0); columns after: the first is (0,0)-(0,1).
      EXPECT_EQ(edges[0][1], (cad::Point3f{1, 0, 0}));
      EXPECT_EQ(edges[4][0], (cad::Point3f{0, 0, 0}));
      EXPECT_EQ(edges[4][1], (cad::Point3f{0, 1, 0}));
      EXPECT_EQ(run.graph.entities()[0].layer, 0x80);
    }
  }
}

}  // namespace polyface_test
