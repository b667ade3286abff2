// The written polyface meshes of the sample drawings against the authoring
// program's DXF export: one line per visible face edge, through the truth's
// vertices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/integration/truth_features.h"
#include "tests/support/object_decode.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace truth_meshes {

using nlohmann::json;
using testsupport::TruthDrawing;

struct MeshPoint {
  double x, y;
};

struct MeshEdge {
  MeshPoint start, end;
};

// The visible edges of a truth polyface: per face record, its vertex
// numbers (0 unused) joined in order and closed, less the edges from a
// negative number; two numbers make one line, hidden only from both ends.
std::vector<MeshEdge> truth_edges(const json& polyface) {
  std::vector<MeshPoint> vertices;
  std::vector<std::vector<int>> faces;
  for (const json& v : polyface.at("vertices")) {
    if (v.at("indices").is_null()) {
      vertices.push_back({v.at("location")[0], v.at("location")[1]});
      continue;
    }
    std::vector<int> face;
    for (const int i : v.at("indices").get<std::vector<int>>()) {
      if (i != 0) face.push_back(i);
    }
    faces.push_back(face);
  }
  const auto at = [&](int number) { return vertices.at(std::abs(number) - 1); };
  std::vector<MeshEdge> edges;
  for (const std::vector<int>& face : faces) {
    if (face.size() == 2 && (face[0] > 0 || face[1] > 0)) {
      edges.push_back({at(face[0]), at(face[1])});
    }
    if (face.size() < 3) continue;
    for (std::size_t t = 0; t < face.size(); ++t) {
      if (face[t] > 0) edges.push_back({at(face[t]), at(face[(t + 1) % face.size()])});
    }
  }
  return edges;
}

// The edges of a truth polygon mesh: its m x n vertices joined along each
// row, then along each column.
std::vector<MeshEdge> truth_grid_edges(const json& mesh) {
  const std::size_t m = mesh.at("m_count");
  const std::size_t n = mesh.at("n_count");
  std::vector<MeshPoint> vertices;
  for (const json& v : mesh.at("vertices")) {
    vertices.push_back({v.at("location")[0], v.at("location")[1]});
  }
  EXPECT_EQ(vertices.size(), m * n);
  if (vertices.size() != m * n) return {};
  const auto at = [&](std::size_t row, std::size_t column) { return vertices[row * n + column]; };
  std::vector<MeshEdge> edges;
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j + 1 < n; ++j) edges.push_back({at(i, j), at(i, j + 1)});
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j + 1 < m; ++j) edges.push_back({at(j, i), at(j + 1, i)});
  }
  return edges;
}

// The header's data, read again through a parser of its own (the shared one
// stays as its parse left it), is decoded and ends where its handle stream
// starts; from R2007 the main data ends with the string-stream flag.
void expect_header_reads_to_its_handle_stream(const TruthDrawing& drawing, std::uint64_t handle) {
  dwg::DwgParser parser;
  cad::SceneGraph graph;
  ASSERT_TRUE(parser.load_file(drawing.path.string(), graph).ok());
  const auto header = testsupport::decode_object(parser, handle);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->context.dispatch.entities_decoded_by_type[header->type], 1u);
  const std::uint64_t flag_bits = parser.features.from_r2007 ? 1 : 0;
  EXPECT_EQ(header->decoder_end, header->handle_stream_start - flag_bits);
}

bool same_point(const json& position, const MeshPoint& p) {
  return testsupport::same_float(position[0], p.x) && testsupport::same_float(position[1], p.y);
}

// The features of `handle` are the edges, in order, as lines of the mesh's
// layer and type.
void expect_edges(const std::multimap<std::uint64_t, json>& features, std::uint64_t handle,
                  const json& entity, const std::vector<MeshEdge>& edges, const char* type) {
  ASSERT_EQ(features.count(handle), edges.size());
  auto feature = features.lower_bound(handle);
  for (const MeshEdge& edge : edges) {
    const json& properties = feature->second.at("properties");
    EXPECT_EQ(properties.at("cadLayer"), entity.at("layer"));
    EXPECT_EQ(properties.at("cadType"), type);
    const json& geometry = feature->second.at("geometry");
    ASSERT_EQ(geometry.at("type"), "LineString");
    const json& line = geometry.at("coordinates");
    ASSERT_EQ(line.size(), 2u);
    EXPECT_TRUE(same_point(line[0], edge.start)) << line;
    EXPECT_TRUE(same_point(line[1], edge.end)) << line;
    ++feature;
  }
}

TEST(TruthMeshes, PolyfacesAreWrittenAsTheEdgesOfTheirFaces) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  testsupport::for_each_converted([&](const TruthDrawing& drawing) {
    const auto features = testsupport::features_by_handle(drawing);
    for (const json& entity : drawing.truth.entities()) {
      if (entity.at("type") != "POLYLINE" || entity.at("mode") != "AcDbPolyFaceMesh") continue;
      const std::uint64_t handle = entity.at("handle");
      SCOPED_TRACE(testing::Message() << drawing.path << " handle " << handle);
      expect_header_reads_to_its_handle_stream(drawing, handle);
      expect_edges(features, handle, entity, truth_edges(entity), "POLYLINE_PFACE");
      ++checked;
    }
  });
  EXPECT_EQ(checked, 8u) << "polyface 1058 in each of the seven mixed copies and the cone 4494";
}

// The header of a polygon mesh reads to the end of its data, and its grid
// is written edge by edge.
TEST(TruthMeshes, PolygonMeshesAreWrittenAsTheEdgesOfTheirGrid) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  testsupport::for_each_converted([&](const TruthDrawing& drawing) {
    const auto features = testsupport::features_by_handle(drawing);
    for (const json& entity : drawing.truth.entities()) {
      if (entity.at("type") != "POLYLINE" || entity.at("mode") != "AcDbPolygonMesh") continue;
      const std::uint64_t handle = entity.at("handle");
      SCOPED_TRACE(testing::Message() << drawing.path << " handle " << handle);
      expect_header_reads_to_its_handle_stream(drawing, handle);
      expect_edges(features, handle, entity, truth_grid_edges(entity), "POLYLINE_MESH");
      ++checked;
    }
  });
  EXPECT_GE(checked, 1u) << "the 3 x 4 mesh 527 of 2000/TS1";
}

}  // namespace truth_meshes
