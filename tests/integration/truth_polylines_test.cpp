// The written polylines of the sample drawings against the authoring
// program's DXF export of the same drawings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/integration/truth_features.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace truth_polylines {

using nlohmann::json;
using testsupport::features_by_handle;
using testsupport::is_mixed;
using testsupport::same_float;
using testsupport::TruthDrawing;

// Model-space lightweight, 2D and 3D polylines of a truth.
bool is_model_polyline(const json& entity) {
  if (entity.at("space") != "model") return false;
  if (entity.at("type") == "LWPOLYLINE") return true;
  if (entity.at("type") != "POLYLINE") return false;
  const std::string mode = entity.at("mode");
  return mode == "AcDb2dPolyline" || mode == "AcDb3dPolyline";
}

struct TruthVertex {
  double x, y, bulge;
};

std::vector<TruthVertex> truth_vertices(const json& entity) {
  std::vector<TruthVertex> vertices;
  if (entity.at("type") == "LWPOLYLINE") {
    for (const json& p : entity.at("points")) vertices.push_back({p[0], p[1], p[4]});
  } else {
    for (const json& v : entity.at("vertices")) {
      vertices.push_back({v.at("location")[0], v.at("location")[1], v.at("bulge")});
    }
  }
  return vertices;
}

bool same_position(const json& position, const TruthVertex& v) {
  return same_float(position[0], v.x) && same_float(position[1], v.y);
}

// The positions of a line string, or of a polygon's one ring.
json positions(const json& geometry) {
  return geometry.at("type") == "Polygon" ? geometry.at("coordinates").at(0)
                                          : geometry.at("coordinates");
}

// The truth's vertices in order among the written positions; without
// bulges they are all of them (a ring repeats its first one at the end).
void expect_vertices(const json& geometry, const json& entity) {
  const std::vector<TruthVertex> vertices = truth_vertices(entity);
  const bool closed = entity.at("closed");
  EXPECT_EQ(geometry.at("type"), closed ? "Polygon" : "LineString");
  const json written = positions(geometry);
  bool bulged = false;
  for (const TruthVertex& v : vertices) bulged = bulged || v.bulge != 0.0;
  if (!bulged) {
    EXPECT_EQ(written.size(), vertices.size() + (closed ? 1 : 0));
  }
  std::size_t next = 0;
  for (const json& position : written) {
    if (next < vertices.size() && same_position(position, vertices[next])) ++next;
  }
  EXPECT_EQ(next, vertices.size()) << "truth vertex " << next << " is not in order";
  if (closed) {
    EXPECT_EQ(written.front(), written.back());
  }
}

TEST(TruthPolylines, ModelSpacePolylinesAreWrittenWithTheTruthsVertices) {
  REQUIRE_SAMPLES();
  // handle -> mixed copy -> written geometry, for the cross-version check.
  std::map<std::uint64_t, std::map<std::string, json>> geometries;
  std::size_t checked = 0;
  testsupport::for_each_converted([&](const TruthDrawing& drawing) {
    const auto features = features_by_handle(drawing);
    for (const json& entity : drawing.truth.entities()) {
      if (!is_model_polyline(entity)) continue;
      const std::uint64_t handle = entity.at("handle");
      SCOPED_TRACE(testing::Message() << drawing.path << " handle " << handle);
      ASSERT_EQ(features.count(handle), 1u);
      const json& feature = features.find(handle)->second;
      expect_vertices(feature.at("geometry"), entity);
      if (is_mixed(drawing)) {
        geometries[handle][drawing.path.stem().string()] = feature.at("geometry");
      }
      ++checked;
    }
  });
  EXPECT_GE(checked, 20u) << "the mixed drawing alone holds 22 such polylines";
  for (const auto& [handle, by_drawing] : geometries) {
    SCOPED_TRACE(handle);
    for (const auto& [name, geometry] : by_drawing) {
      EXPECT_EQ(geometry, by_drawing.begin()->second)
          << name << " vs " << by_drawing.begin()->first;
    }
  }
}

// Its closed lightweight polyline of thickness 10 (handle 542), a line and a
// text; its dimension and live section are not drawn.
TEST(TruthPolylines, LiveSectionWritesItsThreeDrawnEntities) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  const auto path = testsupport::samples_dir() / "2018" / "LiveSection1.dwg";
  const testsupport::ExportResult run = testsupport::run_export(path.string(), dir / "out.jsonl");
  EXPECT_EQ(run.result, 3);
  EXPECT_EQ(run.skipped, 2);
}

}  // namespace truth_polylines
