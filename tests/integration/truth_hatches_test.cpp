// Hatch features of the sample drawings against the boundary paths of the
// authoring program's DXF export of the same drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/hatch_outline.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/object_types.h"
#include "tests/integration/export_support.h"
#include "tests/support/object_decode.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace truth_hatches {

using nlohmann::json;
using testsupport::for_each_converted;
using testsupport::TruthDrawing;

constexpr double kTolerance = 1e-4;  // float coordinates of a few hundred units

struct Xy {
  double x = 0.0;
  double y = 0.0;
};
using Ring = std::vector<Xy>;

// The rings of the written "Polygon" features, by handle, in output order.
std::map<std::uint64_t, std::vector<Ring>> written_polygons(const std::filesystem::path& drawing,
                                                            const std::filesystem::path& output) {
  std::map<std::uint64_t, std::vector<Ring>> polygons;
  EXPECT_GE(testsupport::run_export(drawing.string(), output.string()).result, 0);
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) {
    const json feature = json::parse(line);
    const json& geometry = feature.at("geometry");
    if (geometry.at("type") != "Polygon") continue;
    Ring ring;
    for (const json& p : geometry.at("coordinates").at(0)) ring.push_back({p.at(0), p.at(1)});
    polygons[feature.at("properties").at("cadHandle")].push_back(std::move(ring));
  }
  return polygons;
}

// A boundary vertex of the truth and what joins it to the next one: a
// straight segment, the arc of a bulge, or (after a curved edge) anything.
struct Vertex {
  Xy at;
  double bulge = 0.0;
  bool curve_follows = false;
};

std::vector<Vertex> truth_vertices(const json& path) {
  std::vector<Vertex> vertices;
  if (path.at("kind") == "polyline") {
    for (const json& v : path.at("vertices")) vertices.push_back({{v.at(0), v.at(1)}, v.at(2)});
    return vertices;
  }
  for (const json& edge : path.at("edges")) {
    if (edge.at("edge") != "line") {
      if (!vertices.empty()) vertices.back().curve_follows = true;
      continue;
    }
    vertices.push_back({{edge.at("start").at(0), edge.at("start").at(1)}});
    vertices.push_back({{edge.at("end").at(0), edge.at("end").at(1)}});
  }
  return vertices;
}

bool near(const Xy& a, const Xy& b) {
  return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

// The circle of the bulged segment from a to b: centre and radius.
std::pair<Xy, double> bulge_circle(const Xy& a, const Xy& b, double bulge) {
  const double chord = std::hypot(b.x - a.x, b.y - a.y);
  const double sagitta = bulge * chord / 2.0;
  const double radius = (chord * chord / 4.0 + sagitta * sagitta) / (2.0 * std::fabs(sagitta));
  // The arc's middle lies right of a->b for a positive bulge.
  const Xy middle{(a.x + b.x) / 2.0 + (b.y - a.y) / chord * sagitta,
                  (a.y + b.y) / 2.0 - (b.x - a.x) / chord * sagitta};
  const Xy toward{(a.x + b.x) / 2.0 - middle.x, (a.y + b.y) / 2.0 - middle.y};
  const double length = std::hypot(toward.x, toward.y);
  return {{middle.x + toward.x / length * radius, middle.y + toward.y / length * radius}, radius};
}

// The ring's points strictly between indices `from` and `to` join vertex a
// to b as the truth has it.
void expect_segment(const Ring& ring, std::size_t from, std::size_t to, const Vertex& a,
                    const Xy& b) {
  if (a.curve_follows) return;
  if (a.bulge == 0.0) {
    EXPECT_LE(to - from, 1u) << "a straight segment has no points between its ends";
    return;
  }
  EXPECT_GE(to - from, 3u) << "a bulged segment is tessellated";
  const auto [center, radius] = bulge_circle(a.at, b, a.bulge);
  for (std::size_t i = from + 1; i < to; ++i) {
    EXPECT_NEAR(std::hypot(ring[i].x - center.x, ring[i].y - center.y), radius, kTolerance);
  }
}

// The ring starts at the first vertex and passes through every vertex in
// order, joined as the truth joins them; like every GeoJSON ring it ends
// where it starts.
void expect_ring_through(const Ring& ring, const std::vector<Vertex>& vertices, bool closed) {
  ASSERT_FALSE(vertices.empty());
  ASSERT_GE(ring.size(), 4u);
  EXPECT_TRUE(near(ring.back(), ring.front()));
  std::vector<std::size_t> at;
  std::size_t next = 0;
  for (const Vertex& v : vertices) {
    while (next < ring.size() && !near(ring[next], v.at)) ++next;
    ASSERT_LT(next, ring.size()) << "vertex " << v.at.x << ", " << v.at.y << " missing";
    at.push_back(next);
  }
  EXPECT_EQ(at.front(), 0u);
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    expect_segment(ring, at[i], at[i + 1], vertices[i], vertices[i + 1].at);
  }
  if (closed) {
    expect_segment(ring, at.back(), ring.size() - 1, vertices.back(), vertices.front().at);
  }
}

std::vector<const json*> truth_hatches(const TruthDrawing& drawing) {
  std::vector<const json*> hatches;
  for (const json& entity : drawing.truth.entities()) {
    if (entity.at("type") == "HATCH" && entity.at("space") == "model") hatches.push_back(&entity);
  }
  return hatches;
}

TEST(TruthHatches, EveryBoundaryPathIsOnePolygonThroughItsVertices) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  const auto output = dir / "out.jsonl";
  std::size_t checked = 0;
  for_each_converted([&](const TruthDrawing& drawing) {
    const auto hatches = truth_hatches(drawing);
    if (hatches.empty()) return;
    const auto polygons = written_polygons(drawing.path, output);
    for (const json* hatch : hatches) {
      const std::uint64_t handle = hatch->at("handle");
      SCOPED_TRACE(handle);
      const auto found = polygons.find(handle);
      ASSERT_NE(found, polygons.end());
      const json& paths = hatch->at("paths");
      ASSERT_EQ(found->second.size(), paths.size());
      for (std::size_t i = 0; i < paths.size(); ++i) {
        const bool closed = paths[i].at("kind") == "polyline" && paths[i].at("closed") == true;
        expect_ring_through(found->second[i], truth_vertices(paths[i]), closed);
        ++checked;
      }
    }
  });
  EXPECT_GT(checked, 0u);
}

TEST(TruthHatches, EveryHatchGivesTheSameRingsInEveryVersion) {
  REQUIRE_SAMPLES();
  std::optional<std::map<std::uint64_t, std::vector<Ring>>> first;
  std::size_t copies = 0;
  const testsupport::ScratchDir dir;
  const auto output = dir / "out.jsonl";
  for_each_converted([&](const TruthDrawing& drawing) {
    if (drawing.path.parent_path().filename() != "mixed") return;
    std::map<std::uint64_t, std::vector<Ring>> hatches;
    const auto polygons = written_polygons(drawing.path, output);
    for (const json* hatch : truth_hatches(drawing)) {
      const auto found = polygons.find(hatch->at("handle"));
      ASSERT_NE(found, polygons.end());
      hatches.insert(*found);
    }
    ++copies;
    if (!first) {
      first = std::move(hatches);
      return;
    }
    ASSERT_EQ(hatches.size(), first->size());
    for (const auto& [handle, rings] : hatches) {
      SCOPED_TRACE(handle);
      const std::vector<Ring>& expected = first->at(handle);
      ASSERT_EQ(rings.size(), expected.size());
      for (std::size_t r = 0; r < rings.size(); ++r) {
        ASSERT_EQ(rings[r].size(), expected[r].size());
        for (std::size_t i = 0; i < rings[r].size(); ++i) {
          EXPECT_EQ(rings[r][i].x, expected[r][i].x);
          EXPECT_EQ(rings[r][i].y, expected[r][i].y);
        }
      }
    }
  });
  EXPECT_GE(copies, 2u);
}

// The drawings that load, each with its parse.
struct LoadedDrawing {
  std::filesystem::path path;
  dwg::DwgParser parser;
  cad::SceneGraph graph;
};

bool is_hatch_object(const dwg::DwgParser& parser, std::int32_t type) {
  constexpr std::int32_t kHatch = 78;
  if (type == kHatch) return true;
  const auto found = parser.sections.classes_by_number.find(type);
  return found != parser.sections.classes_by_number.end() &&
         found->second.dxf_name.find("HATCH") != std::string::npos;
}

TEST(TruthHatches, EveryHatchObjectOfTheSamplesIsAHatchEntity) {
  REQUIRE_SAMPLES();
  std::size_t hatches = 0;
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      SCOPED_TRACE(path.string());
      LoadedDrawing drawing{path, {}, {}};
      if (!drawing.parser.load_file(path.string(), drawing.graph).ok()) continue;
      std::map<std::uint64_t, int> kinds;
      for (const cad::Entity& entity : drawing.graph.entities()) {
        if (entity.kind == cad::GeometryKind::hatch) ++kinds[entity.handle];
      }
      const dwg::ParseContext context;
      for (const auto& [handle, offset] : drawing.parser.sections.handle_offsets) {
        if (!is_hatch_object(drawing.parser,
                             dwg::peek_object_type(drawing.parser, context, handle))) {
          continue;
        }
        EXPECT_EQ(kinds[handle], 1) << handle;
        ++hatches;
      }
    }
  }
  // The mixed copies' hatches and HatchG's.
  EXPECT_GE(hatches, 8u * 6u + 2u);
}

// The hatches of chinese_text whose paths mix line and spline edges, with
// their path counts, in the R2004 and the R2018 copy: each is read to where
// its main data ends, keeps a ring per path, and both copies give the same
// rings although only R2018 stores a fit-point count per spline edge.
TEST(TruthHatches, HatchesWithSplineEdgesReadToTheEndOfTheirData) {
  REQUIRE_SAMPLES();
  const std::map<std::uint64_t, std::size_t> paths = {{2914, 17},  {3323, 14},  {48435, 14},
                                                      {311218, 3}, {886191, 1}, {886195, 1}};
  std::map<std::uint64_t, std::vector<std::vector<cad::Point3f>>> first;
  for (const char* folder : {"2004", "2018"}) {
    const auto path = testsupport::samples_dir() / folder / "chinese_text.dwg";
    SCOPED_TRACE(path.string());
    dwg::DwgParser parser;
    cad::SceneGraph graph;
    ASSERT_TRUE(parser.load_file(path.string(), graph).ok());
    for (const auto& [handle, count] : paths) {
      SCOPED_TRACE(handle);
      const auto decoded = testsupport::decode_object(parser, handle);
      ASSERT_NE(decoded, nullptr);
      ASSERT_EQ(decoded->graph.entity_count(), 1u);
      EXPECT_EQ(decoded->decoder_end, decoded->main_data_end);
      const cad::HatchGeometry& hatch = *decoded->graph.entities()[0].hatch();
      ASSERT_EQ(hatch.loops.size(), count);
      std::vector<std::vector<cad::Point3f>> rings(count);
      for (std::size_t i = 0; i < count; ++i) {
        cad::append_hatch_ring(hatch, hatch.loops[i], rings[i]);
      }
      const auto [kept, inserted] = first.emplace(handle, rings);
      if (inserted) continue;
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(rings[i].size(), kept->second[i].size());
        for (std::size_t p = 0; p < rings[i].size(); ++p) {
          EXPECT_EQ(rings[i][p].x, kept->second[i][p].x);
          EXPECT_EQ(rings[i][p].y, kept->second[i][p].y);
        }
      }
    }
  }
}

double cross(const Xy& o, const Xy& a, const Xy& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// True when segments ab and cd cross at a point inside both.
bool segments_cross(const Xy& a, const Xy& b, const Xy& c, const Xy& d) {
  return cross(a, b, c) * cross(a, b, d) < 0 && cross(c, d, a) * cross(c, d, b) < 0;
}

bool is_simple(const Ring& ring) {
  const std::size_t n = ring.size() - 1;  // the last point repeats the first
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j + 1 == n) continue;
      if (segments_cross(ring[i], ring[i + 1], ring[j], ring[j + 1])) return false;
    }
  }
  return true;
}

// HatchG has no truth file: two gradient fills, one bounded by a revision
// cloud (a polyline path of bulged segments), one by four line edges.
TEST(TruthHatches, HatchGIsTwoGradientFillsWithSimpleRings) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  std::size_t checked = 0;
  for (const char* folder : {"r14", "2000", "2004", "2010", "2013", "2018"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      if (path.stem() != "HatchG") continue;
      SCOPED_TRACE(path.string());
      LoadedDrawing drawing{path, {}, {}};
      ASSERT_TRUE(drawing.parser.load_file(path.string(), drawing.graph).ok());
      std::set<std::string> names;
      std::set<std::uint64_t> hatch_handles;
      for (const cad::Entity& entity : drawing.graph.entities()) {
        const cad::HatchGeometry* hatch = entity.hatch();
        if (hatch == nullptr) continue;
        hatch_handles.insert(entity.handle);
        EXPECT_TRUE(hatch->is_gradient);
        EXPECT_TRUE(hatch->solid_fill);
        names.insert(hatch->gradient_name);
        // Blue to yellow, bytes R, G, B, A.
        const std::vector<std::uint32_t> colors = {0xFFFF0000u, 0xFF00FFFFu};
        EXPECT_EQ(hatch->gradient_colors, colors);
      }
      EXPECT_EQ(names, (std::set<std::string>{"INVCYLINDER", "LINEAR"}));
      auto polygons = written_polygons(path, dir / "out.jsonl");
      // The closed polylines the hatches were made from are polygons too.
      std::erase_if(polygons, [&](const auto& entry) { return !hatch_handles.count(entry.first); });
      ASSERT_EQ(polygons.size(), 2u);
      std::size_t largest = 0;
      for (const auto& [handle, rings] : polygons) {
        SCOPED_TRACE(handle);
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_TRUE(is_simple(rings[0]));
        largest = std::max(largest, rings[0].size());
      }
      // The cloud's arcs are tessellated.
      EXPECT_GT(largest, 100u);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace truth_hatches
