// Dimensions, leaders, multileaders, paper-space viewports, tolerances, shapes
// and 3D faces of the sample drawings against the authoring program's DXF
// export of the same drawings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dwg/bits/object_type_codes.h"
#include "tests/integration/truth_features.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace {

using cad::GeometryKind;
using nlohmann::json;
using testsupport::for_each_converted;
using testsupport::TruthDrawing;

// Absolute tolerance for each coordinate, used by expect_point, same_point and the viewport width
// and height checks.
constexpr double kPointTolerance = 1e-3;

// The entities of a drawing by handle.
std::map<std::uint64_t, const cad::Entity*> annotations_by_handle(const TruthDrawing& drawing) {
  // Keyed by handle; should two entities share a handle, the later one in the graph's order
  // replaces the earlier.
  std::map<std::uint64_t, const cad::Entity*> found;
  for (const cad::Entity& entity : drawing.graph.entities()) found[entity.handle] = &entity;
  return found;
}

// Every truth entity of `type`, with the drawing's entity of its handle.
template <typename Check>
std::size_t for_each_truth_entity(const TruthDrawing& drawing, const std::string& type,
                                  Check check) {
  // Built once for each call, then looked up for every truth entity of the requested type.
  const auto entities = annotations_by_handle(drawing);
  std::size_t count = 0;
  for (const json& expected : drawing.truth.entities()) {
    // Truth entities are chosen by their DXF type string, e.g. "LEADER"; all other types are
    // skipped.
    if (expected.at("type") != type) continue;
    const std::uint64_t handle = expected.at("handle");
    SCOPED_TRACE(testing::Message() << type << " " << handle);
    const auto found = entities.find(handle);
    // A truth entity with no converted counterpart is a failure and is not counted.
    if (found == entities.end()) {
      ADD_FAILURE() << "no entity";
      continue;
    }
    // An ASSERT inside `check` leaves only the lambda, so the loop carries on to the next truth
    // entity and still counts this one.
    check(expected, *found->second);
    ++count;
  }
  return count;
}

// `expected` is a JSON array of three numbers; `at` throws if it is shorter.
void expect_point(const cad::Point3f& actual, const json& expected) {
  EXPECT_NEAR(actual.x, expected.at(0).get<double>(), kPointTolerance);
  EXPECT_NEAR(actual.y, expected.at(1).get<double>(), kPointTolerance);
  EXPECT_NEAR(actual.z, expected.at(2).get<double>(), kPointTolerance);
}

// Non-failing variant of expect_point, used where a point is searched for rather than required;
// the comparison is strict.
bool same_point(const cad::Point3f& actual, const json& expected) {
  return std::abs(actual.x - expected.at(0).get<double>()) < kPointTolerance &&
         std::abs(actual.y - expected.at(1).get<double>()) < kPointTolerance &&
         std::abs(actual.z - expected.at(2).get<double>()) < kPointTolerance;
}

// Returns a copy of `count` consecutive points of the graph's shared point pool, starting at index
// `first`; the two bounds checks only record a failure, so the test goes on after them.
std::vector<cad::Point3f> pool_run(const TruthDrawing& drawing, std::int32_t first,
                                   std::int32_t count) {
  const auto& points = drawing.graph.points();
  EXPECT_GE(first, 0);
  EXPECT_LE(static_cast<std::size_t>(first) + static_cast<std::size_t>(count), points.size());
  return {points.begin() + first, points.begin() + first + count};
}

// The object type of a DXF dimension type (its low three bits).
std::int32_t dimension_type_code(int dimtype) {
  // Indexed by the low three bits, so higher flag bits of the DXF value are dropped: dimtype 34
  // gives index 2 and type 24, dimtype 1 gives 22.
  static const std::int32_t codes[] = {21, 22, 24, 26, 25, 23, 20};
  return codes[dimtype & 7];
}

TEST(TruthAnnotations, DimensionsHaveTheTruthsKindPointsAndMeasurement) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  // `checked` sums over all converted drawings, so the final check needs at least one dimension
  // compared anywhere.
  for_each_converted([&checked](const TruthDrawing& drawing) {
    checked += for_each_truth_entity(
        drawing, "DIMENSION", [&drawing](const json& expected, const cad::Entity& entity) {
          ASSERT_EQ(entity.kind, GeometryKind::dimension);
          const std::int32_t type = dimension_type_code(expected.at("dimtype"));
          EXPECT_EQ(entity.type_code, type);
          // Alternative 8 of the geometry variant holds the dimension payload behind a pointer;
          // the kind check above guards the access.
          const auto& dimension = *std::get<8>(entity.geometry).get();
          // The angular 2-line dimension keeps its arc point (DXF 16) first
          // and its second line's end (DXF 10) last.
          const bool two_line = type == dwg::kTypeDimensionAngular2Line;
          // Maps each of the six stored points to its truth key: for an angular 2-line dimension
          // slot 0 is defpoint5 and slot 5 is defpoint; for every other type the two are swapped.
          const char* names[] = {two_line ? "defpoint5" : "defpoint",
                                 "text_midpoint",
                                 "defpoint2",
                                 "defpoint3",
                                 "defpoint4",
                                 two_line ? "defpoint" : "defpoint5"};
          for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(names[i]);
            expect_point(dimension.points[i], expected.at(names[i]));
          }
          // R14 stores no measurement; its truth is the R2000 copy's.
          if (drawing.is_r14()) {
            EXPECT_EQ(dimension.measurement, 0.0f);
            EXPECT_EQ(dimension.text, "");
            return;
          }
          const double measurement = expected.at("actual_measurement");
          // Relative tolerance: a measurement of 25.4 allows a difference of 0.00254.
          EXPECT_NEAR(dimension.measurement, measurement, 1e-4 * measurement);
          char text[32];
          // With an empty truth text the expected text is the measurement at two decimals, e.g.
          // 25.4 gives "25.40"; otherwise it is the truth's text as written.
          std::snprintf(text, sizeof text, "%.2f", measurement);
          EXPECT_EQ(dimension.text, expected.at("text") == "" ? text : expected.at("text"));
        });
  });
  EXPECT_GT(checked, 0u);
}

TEST(TruthAnnotations, LeadersHaveTheTruthsVerticesAndFlags) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  for_each_converted([&checked](const TruthDrawing& drawing) {
    checked += for_each_truth_entity(
        drawing, "LEADER", [&drawing](const json& expected, const cad::Entity& entity) {
          ASSERT_EQ(entity.kind, GeometryKind::leader);
          // Alternative 17 holds the leader by value, unlike the pointer-held dimension and
          // multileader payloads.
          const auto& leader = std::get<17>(entity.geometry);
          EXPECT_EQ(leader.path_flag_a, expected.at("path_type").get<int>());
          // The stored flag is 1 with an arrowhead and 0 without.
          EXPECT_EQ(leader.path_flag_b, expected.at("has_arrowhead").get<bool>() ? 1 : 0);
          // The DXF export adds the hook-line vertex before the last one:
          // the stored vertices are the truth's in order, both ends included.
          const json& vertices = expected.at("vertices");
          const auto points = pool_run(drawing, leader.first_point, leader.point_count);
          ASSERT_GE(points.size(), 2u);
          // The stored run may be shorter than the truth because of the added hook-line vertex,
          // never longer.
          ASSERT_LE(points.size(), vertices.size());
          expect_point(points.front(), vertices.front());
          expect_point(points.back(), vertices.back());
          // Subsequence check: `next` only moves forward, so the stored points must occur in the
          // truth's order. With truth A, B, H, C and stored A, B, C, A matches 0, B matches 1 and
          // C skips H to match 3.
          std::size_t next = 0;
          for (const cad::Point3f& p : points) {
            while (next < vertices.size() && !same_point(p, vertices[next])) ++next;
            EXPECT_LT(next, vertices.size()) << p.x << ", " << p.y;
          }
        });
  });
  EXPECT_GT(checked, 0u);
}

TEST(TruthAnnotations, MultileadersHaveTheTruthsTextAndLeaderPoints) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  for_each_converted([&checked](const TruthDrawing& drawing) {
    checked += for_each_truth_entity(
        drawing, "MULTILEADER", [&drawing](const json& expected, const cad::Entity& entity) {
          ASSERT_EQ(entity.kind, GeometryKind::multileader);
          // Alternative 20 holds the multileader payload behind a pointer.
          const auto& leader = *std::get<20>(entity.geometry).get();
          EXPECT_EQ(leader.text, expected.at("text"));
          expect_point(leader.text_location, expected.at("text_location"));
          EXPECT_GT(leader.text_height, 0.0f);
          // Each line is its vertices followed by its root's landing point.
          const json& lines = expected.at("leaders");
          const json& landings = expected.at("landings");
          // The leader count, the per-line point counts and the landings must all agree with the
          // truth's number of lines before the pool is walked.
          ASSERT_EQ(leader.leader_count, static_cast<std::int32_t>(lines.size()));
          ASSERT_EQ(leader.leader_point_counts.size(), lines.size());
          ASSERT_EQ(landings.size(), lines.size());
          // One pool run holds all lines back to back: lines of 2 and 3 vertices give counts 3 and
          // 4 and a run of 7 points.
          const auto points = pool_run(drawing, leader.first_point, leader.point_count);
          std::size_t at = 0;
          for (std::size_t k = 0; k < lines.size(); ++k) {
            ASSERT_EQ(leader.leader_point_counts[k],
                      static_cast<std::int32_t>(lines[k].size() + 1));
            for (const json& vertex : lines[k]) expect_point(points.at(at++), vertex);
            expect_point(points.at(at++), landings[k]);
          }
          // Every point of the run must have been consumed, so no extra points trail the last
          // landing.
          EXPECT_EQ(at, points.size());
        });
  });
  EXPECT_GT(checked, 0u);
}

TEST(TruthAnnotations, PaperSpaceViewportsAreEntitiesAndRecords) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  for_each_converted([&checked](const TruthDrawing& drawing) {
    checked += for_each_truth_entity(
        drawing, "VIEWPORT", [&drawing](const json& expected, const cad::Entity& entity) {
          ASSERT_EQ(entity.kind, GeometryKind::viewport);
          // A paper-space viewport must carry the paper-space marker of its entity.
          EXPECT_EQ(entity.space, cad::kPaperSpace);
          const auto& viewports = drawing.graph.viewports();
          ASSERT_GE(entity.viewport_index, 0);
          ASSERT_LT(static_cast<std::size_t>(entity.viewport_index), viewports.size());
          // `viewport_index` links the entity to its record in the graph's viewport list; both the
          // record and the entity payload are compared with the same truth values.
          const cad::Viewport& record = viewports[static_cast<std::size_t>(entity.viewport_index)];
          const auto& geometry = *entity.payload<GeometryKind::viewport>();
          EXPECT_TRUE(record.is_entity);
          expect_point(record.center, expected.at("center"));
          expect_point(geometry.center, expected.at("center"));
          const double width = expected.at("width");
          const double height = expected.at("height");
          EXPECT_NEAR(record.width, width, kPointTolerance);
          EXPECT_NEAR(record.height, height, kPointTolerance);
          EXPECT_NEAR(geometry.width, width, kPointTolerance);
          EXPECT_NEAR(geometry.height, height, kPointTolerance);
          // An R14 viewport holds its frame only; its truth is the R2000 copy's.
          if (drawing.is_r14()) return;
          const double view_height = expected.at("view_height");
          expect_point(record.view_center, expected.at("view_center_point"));
          EXPECT_NEAR(record.view_height, view_height, kPointTolerance);
          EXPECT_NEAR(geometry.view_height, view_height, kPointTolerance);
          // Scale is the frame height over the viewed height: a frame 100 high showing 400 units
          // gives 0.25.
          EXPECT_NEAR(geometry.scale, height / view_height, 1e-5);
        });
  });
  EXPECT_GT(checked, 0u);
}

// Dispatched and decoded counts of the dimension, leader, viewport,
// multileader, tolerance, shape and 3D face types in the last parse.
void expect_no_failures(const TruthDrawing& drawing) {
  const dwg::DispatchStats& stats = drawing.parser.dispatch;
  // Types 20 to 26 are the dimension object types, the same values as in dimension_type_code.
  std::vector<std::int32_t> types = {20,
                                     21,
                                     22,
                                     23,
                                     24,
                                     25,
                                     26,
                                     dwg::kTypeViewport,
                                     dwg::kTypeLeader,
                                     dwg::kTypeTolerance,
                                     dwg::kTypeShape,
                                     dwg::kTypeFace3d};
  // The multileader has no fixed type number; its numbers are taken from the drawing's class map
  // by DXF name.
  for (const auto& [number, found] : drawing.parser.sections.classes_by_number) {
    if (found.dxf_name == "MULTILEADER") types.push_back(number);
  }
  for (const std::int32_t type : types) {
    SCOPED_TRACE(type);
    const auto dispatched = stats.entities_dispatched_by_type.find(type);
    // A type this parse never dispatched has nothing to compare and is skipped.
    if (dispatched == stats.entities_dispatched_by_type.end()) continue;
    const auto decoded = stats.entities_decoded_by_type.find(type);
    ASSERT_NE(decoded, stats.entities_decoded_by_type.end());
    // Every dispatched entity of the type must be decoded, and no failure entry may exist under
    // the type's failure key.
    EXPECT_EQ(decoded->second, dispatched->second);
    EXPECT_EQ(stats.entities_decoded_by_type.count(dwg::failure_key(type)), 0u);
  }
}

TEST(TruthAnnotations, NoDecodeFailuresForTheseTypes) {
  REQUIRE_SAMPLES();
  for_each_converted(expect_no_failures);
}

TEST(TruthAnnotations, LeaderDrawingsDecodeTheirLeaderAndMultileader) {
  REQUIRE_SAMPLES();
  std::size_t drawings = 0;
  for_each_converted([&drawings](const TruthDrawing& drawing) {
    // Only drawings named Leader.dwg are checked; each must hold at least one leader and exactly
    // one multileader.
    if (drawing.path.filename() != "Leader.dwg") return;
    std::size_t leaders = 0;
    std::size_t multileaders = 0;
    for (const cad::Entity& entity : drawing.graph.entities()) {
      // The comparison adds 1 for a match and 0 otherwise.
      leaders += entity.kind == GeometryKind::leader;
      multileaders += entity.kind == GeometryKind::multileader;
    }
    EXPECT_GE(leaders, 1u);
    EXPECT_EQ(multileaders, 1u);
    ++drawings;
  });
  EXPECT_GT(drawings, 0u);
}

// A wipeout is drawn as the frame its insertion point and pixel vectors
// span (the mixed copies' wipeout is one pixel wide and high).
TEST(TruthAnnotations, WipeoutsAreTheFramesOfTheirInsertionAndPixelVectors) {
  REQUIRE_SAMPLES();
  std::size_t wipeouts = 0;
  for_each_converted([&wipeouts](const TruthDrawing& drawing) {
    wipeouts += for_each_truth_entity(
        drawing, "WIPEOUT", [](const json& expected, const cad::Entity& entity) {
          // A wipeout is converted to a four-cornered solid.
          ASSERT_EQ(entity.kind, GeometryKind::solid);
          const auto& frame = *entity.payload<GeometryKind::solid>();
          ASSERT_EQ(frame.corner_count, 4);
          const json& origin = expected.at("insert");
          const json& u = expected.at("u_pixel");
          const json& v = expected.at("v_pixel");
          // Corner bits choose the offsets: corner 0 is the insert, 1 adds u, 2 adds v, 3 adds
          // both. Insert (10, 5) with u (1, 0) and v (0, 1) gives (10, 5), (11, 5), (10, 6), (11,
          // 6), all at z 0.
          for (int corner = 0; corner < 4; ++corner) {
            const int du = corner & 1;
            const int dv = corner >> 1;
            json point = json::array();
            for (int axis = 0; axis < 2; ++axis) {
              point.push_back(origin.at(axis).get<double>() + du * u.at(axis).get<double>() +
                              dv * v.at(axis).get<double>());
            }
            point.push_back(0.0);
            expect_point(frame.corners[corner], point);
          }
        });
  });
  EXPECT_GT(wipeouts, 0u);
}

constexpr double kAngleTolerance = 1e-6;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Checks the payload of every truth entity of `type`, which must be of
// `Kind`, in every drawing; returns how many of them the mixed copies hold.
template <GeometryKind Kind, typename Check>
std::size_t check_in_every_drawing(const std::string& type, Check check) {
  // Only the mixed copies' entities are counted, so tests can require an exact total from them.
  std::size_t mixed = 0;
  for_each_converted([&](const TruthDrawing& drawing) {
    const std::size_t checked = for_each_truth_entity(
        drawing, type, [&check](const json& expected, const cad::Entity& entity) {
          // `get_if` with the index of `Kind` yields null when the geometry holds another
          // alternative, and the assertion then reports the entity's actual kind.
          const auto* payload = cad::StoredRecord<cad::StoredPayload<Kind>>::get(
              std::get_if<static_cast<std::size_t>(Kind)>(&entity.geometry));
          ASSERT_NE(payload, nullptr) << "kind " << static_cast<int>(entity.kind);
          check(expected, *payload);
        });
    if (testsupport::is_mixed(drawing)) mixed += checked;
  });
  return mixed;
}

// The DXF writes a line break of a text as "^J".
std::string without_carets(std::string text) {
  // Each "^J" becomes one newline, and the search resumes at the replaced position: "A^JB^JC"
  // gives "A\nB\nC".
  for (std::size_t at = text.find("^J"); at != std::string::npos; at = text.find("^J", at)) {
    text.replace(at, 2, "\n");
  }
  return text;
}

TEST(TruthAnnotations, TolerancesHaveTheTruthsInsertionTextAndDirection) {
  REQUIRE_SAMPLES();
  const std::size_t mixed = check_in_every_drawing<GeometryKind::tolerance>(
      "TOLERANCE", [](const json& expected, const cad::TextGeometry& text) {
        const json& insert = expected.at("insert");
        EXPECT_NEAR(text.insertion.x, insert.at(0).get<double>(), kPointTolerance);
        EXPECT_NEAR(text.insertion.y, insert.at(1).get<double>(), kPointTolerance);
        EXPECT_EQ(text.text, without_carets(expected.at("content")));
        // A truth without an x direction has the DXF default (1, 0, 0).
        const json direction = expected.value("x_direction", json::array({1.0, 0.0, 0.0}));
        // Rotation is the angle of the x direction in the XY plane: direction (0, 1, 0) gives
        // pi/2.
        EXPECT_NEAR(text.rotation,
                    std::atan2(direction.at(1).get<double>(), direction.at(0).get<double>()),
                    kAngleTolerance);
      });
  // Seven mixed copies with three tolerances each make 21.
  EXPECT_EQ(mixed, 21u) << "three tolerances in each of the seven mixed copies";
}

TEST(TruthAnnotations, ShapesHaveTheTruthsPlacementAndScale) {
  REQUIRE_SAMPLES();
  const std::size_t mixed = check_in_every_drawing<GeometryKind::shape>(
      "SHAPE", [](const json& expected, const cad::ShapeGeometry& shape) {
        expect_point(shape.insertion, expected.at("insert"));
        EXPECT_NEAR(shape.size, expected.at("size").get<double>(), kPointTolerance);
        // The truth gives angles in degrees and the shape in radians: 90 degrees must match
        // 1.5707963 within 1e-6.
        EXPECT_NEAR(shape.rotation, expected.at("rotation").get<double>() * kRadiansPerDegree,
                    kAngleTolerance);
        EXPECT_NEAR(shape.width_factor, expected.at("xscale").get<double>(), kPointTolerance);
        EXPECT_NEAR(shape.oblique, expected.at("oblique").get<double>() * kRadiansPerDegree,
                    kAngleTolerance);
        // The drawing stores the shape's number; its name ("MY-SHAPE") is
        // the shape file's, and that file is not among the samples.
        EXPECT_EQ(shape.shape_number, 1);
      });
  EXPECT_EQ(mixed, 7u) << "shape 2185 in each of the seven mixed copies";
}

TEST(TruthAnnotations, FacesHaveTheTruthsCornersAndEdgeFlags) {
  REQUIRE_SAMPLES();
  const std::size_t mixed = check_in_every_drawing<GeometryKind::face3d>(
      "3DFACE", [](const json& expected, const cad::FaceGeometry& face) {
        const json& vertices = expected.at("vertices");
        // The corner count must match first, since the loop indexes the truth vertices by the
        // face's corners.
        ASSERT_EQ(vertices.size(), face.corners.size());
        for (std::size_t i = 0; i < face.corners.size(); ++i) {
          SCOPED_TRACE(i);
          expect_point(face.corners[i], vertices[i]);
        }
        // The invisible-edge bits are compared as one integer.
        EXPECT_EQ(face.edge_flags, expected.at("invisible_edges").get<int>());
      });
  EXPECT_EQ(mixed, 7u) << "3D face 802 in each of the seven mixed copies";
}

}  // namespace
