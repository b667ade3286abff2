// The written polyface meshes of the sample drawings against the authoring
// program's DXF export: one line per face edge, through the truth's vertices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/integration/truth_features.h"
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

// The edges of a truth polyface: per face record, its vertex numbers
// (negative ones drawn too, 0 unused) joined in order and closed.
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
      if (i != 0) face.push_back(std::abs(i) - 1);
    }
    faces.push_back(face);
  }
  std::vector<MeshEdge> edges;
  for (const std::vector<int>& face : faces) {
    for (std::size_t t = 0; t < face.size(); ++t) {
      const int next = face[(t + 1) % face.size()];
      edges.push_back({vertices.at(face[t]), vertices.at(next)});
    }
  }
  return edges;
}

bool same_point(const json& position, const MeshPoint& p) {
  return testsupport::same_float(position[0], p.x) && testsupport::same_float(position[1], p.y);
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
      const std::vector<MeshEdge> edges = truth_edges(entity);
      ASSERT_EQ(features.count(handle), edges.size());
      auto feature = features.lower_bound(handle);
      for (const MeshEdge& edge : edges) {
        const json& properties = feature->second.at("properties");
        EXPECT_EQ(properties.at("cadLayer"), entity.at("layer"));
        EXPECT_EQ(properties.at("cadType"), "POLYLINE_PFACE");
        const json& geometry = feature->second.at("geometry");
        ASSERT_EQ(geometry.at("type"), "LineString");
        const json& line = geometry.at("coordinates");
        ASSERT_EQ(line.size(), 2u);
        EXPECT_TRUE(same_point(line[0], edge.start)) << line;
        EXPECT_TRUE(same_point(line[1], edge.end)) << line;
        ++feature;
      }
      ++checked;
    }
  });
  EXPECT_EQ(checked, 7u) << "polyface 1058 in each of the seven mixed copies";
}

}  // namespace truth_meshes
