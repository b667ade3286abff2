/*
 * Tests the GeoJSON writer by building small drawings with the test Drawing helpers, running the
 * writer over chosen top-level entity indices, and comparing each newline-ended feature line with
 * text assembled by hand. A table of WriterCase entries (build function, expected text, skip
 * count, error messages) feeds one parameterised test. That test also checks each line is valid
 * JSON with the members layer, geometry and properties in that order, and that features_written
 * equals the line count. Expected positions for curves are recomputed with the same float32
 * narrowing and ten-digit printing, so arcs, circles and bulges must match exactly. Further tests
 * cover a failing stream, write_features and export_image skip counts, damaged object maps, locale
 * independence, and the work and visit limits of insert expansion.
 */
#include "export/geojson_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "export/drawing_export.h"
#include "tests/export/writer_drawing.h"
#include "tests/support/json_check.h"
#include "tests/support/object_image.h"
#include "tests/support/r2000_test_image.h"

namespace writer_test {
namespace {

using Top = std::vector<std::int32_t>;

// Full turn in radians, used both for the circle's 72 steps and to wrap arc sweeps.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Expected text of one computed position: float32 values, 10 digits.
std::string position(double x, double y) {
  // Narrows each value to float32 and widens it back before %.10g, so the text is what a float32
  // coordinate prints as, not the double that was computed.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "[%.10g,%.10g]", static_cast<double>(static_cast<float>(x)),
                static_cast<double>(static_cast<float>(y)));
  return buffer;
}

// 72 steps around the circle and the first point again.
std::string circle_ring(double cx, double cy, double r) {
  std::string text = "[";
  for (int i = 0; i <= 72; ++i) {
    // i % 72 maps the last step, i = 72, back to angle 0, so the ring's closing position is
    // textually identical to its first.
    const double t = (i % 72) * kTwoPi / 72;
    if (i > 0) text += ',';
    text += position(std::cos(t) * r + cx, std::sin(t) * r + cy);
  }
  return text + "]";
}

// n steps from start over the counter-clockwise sweep to end.
std::string arc_run(double cx, double cy, double r, float start, float end, int n) {
  // Adding a full turn before fmod keeps the sweep counter-clockwise and non-negative: start 0.5
  // and end 0.5 give 0, and start 0 with end at 92 degrees gives about 1.6057 radians.
  const double sweep0 = std::fmod(static_cast<double>(end) - start + kTwoPi, kTwoPi);
  // A sweep under 1e-7 radians counts as a full turn, so equal start and end angles draw the whole
  // circle rather than nothing.
  const double sweep = sweep0 < 1e-7 ? kTwoPi : sweep0;
  std::string text = "[";
  for (int i = 0; i <= n; ++i) {
    // t runs from start (i = 0) to start + sweep (i = n); the cases pass n as 72 for a full turn,
    // 19 for 92 degrees and 2 for one degree.
    const double t = i * sweep / n + start;
    if (i > 0) text += ',';
    text += position(std::cos(t) * r + cx, std::sin(t) * r + cy);
  }
  return text + "]";
}

// (0,0) to (4,0) with bulge 0.5: centre (2, 1.5), radius 2.5, included angle
// 4 atan(0.5) in 22 steps.
std::string bulge_run() {
  // Angle from the centre (2, 1.5) to the first vertex (0, 0), that is atan2(0 - 1.5, 0 - 2); the
  // arc then turns counter-clockwise by the sweep to (4, 0).
  const double a0 = std::atan2(-1.5, -2.0);
  // A bulge is the tangent of a quarter of the included angle, so 0.5 gives 4 * atan(0.5), about
  // 1.8546 radians. With a half-chord of 2 the sagitta is 1 and the radius (2^2 + 1^2) / 2 = 2.5.
  const double sweep = 4.0 * std::atan(0.5);
  std::string text = "[[0,0]";
  // Only the 21 inner points are computed; both ends are written from the vertices themselves, so
  // they print exactly as [0,0] and [4,0].
  for (int j = 1; j < 22; ++j) {
    const double a = a0 + j * sweep / 22;
    text += ',' + position(std::cos(a) * 2.5 + 2.0, std::sin(a) * 2.5 + 1.5);
  }
  return text + ",[4,0]]";
}

// The line of a LINE on layer "0" by layer, inside an insert on Walls.
std::string walls_member_line(const std::string& coordinates, int handle, const std::string& block,
                              int insert_handle, int block_header = 0,
                              const std::string& attributes = "") {
  // The block member keeps its original layer "0" but is written on Walls with Walls' colour;
  // `attributes` is spliced in just before the closing braces, after cadInsertHandle.
  const std::string h = std::to_string(handle);
  return R"({"layer":"Walls","geometry":{"type":"LineString","coordinates":)" + coordinates +
         R"(},"properties":{"cadLayer":"Walls","cadEntityId":)" + h + R"(,"cadHandle":)" + h +
         R"(,"cadType":"LINE","cadTypeCode":19,"cadColor":"#0000FF","cadLineweight":0,)"
         R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,"cadBlockHeaderHandle":)" +
         std::to_string(block_header) +
         R"(,"cadInBlock":true,"cadOriginalLayer":"0","cadBlockName":")" + block +
         R"(","cadInsertHandle":)" + std::to_string(insert_handle) + attributes + "}}\n";
}

// A member line whose owner handle is `owner`.
std::string owned_by(std::string line, int owner) {
  const std::string key = R"("cadOwnerHandle":)";
  // Precondition: the line contains "cadOwnerHandle":0. The replacement covers the key plus its
  // single digit 0, so another handle digit would be left behind.
  line.replace(line.find(key + "0"), key.size() + 1, key + std::to_string(owner));
  return line;
}

// The line of a POINT of block Dot (handle 144) in MINSERT 145 on Walls.
std::string dot_line(int x, int y) {
  // std::to_string of a whole number gives the same text as the writer's ten-digit float32 output
  // for these small coordinates.
  return R"({"layer":"Walls","geometry":{"type":"Point","coordinates":[)" + std::to_string(x) +
         "," + std::to_string(y) +
         R"(]},"properties":{"cadLayer":"Walls","cadEntityId":144,"cadHandle":144,)"
         R"("cadType":"POINT","cadTypeCode":27,"cadColor":"#0000FF","cadLineweight":0,)"
         R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
         R"("cadBlockHeaderHandle":0,"cadInBlock":true,"cadOriginalLayer":"0",)"
         R"("cadBlockName":"Dot","cadInsertHandle":145}})"
         "\n";
}

// The line of an ARC on Walls around (10, 10) with radius 2.
std::string arc_line(int handle, const std::string& run) {
  const std::string h = std::to_string(handle);
  // Top-level entity, so cadInBlock is false and no block members follow.
  return R"({"layer":"Walls","geometry":{"type":"LineString","coordinates":)" + run +
         R"(},"properties":{"cadLayer":"Walls","cadEntityId":)" + h + R"(,"cadHandle":)" + h +
         R"(,"cadType":"ARC","cadTypeCode":17,"cadColor":"#0000FF","cadLineweight":0,)"
         R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
         R"("cadBlockHeaderHandle":0,"cadInBlock":false}})"
         "\n";
}

Top build_arc(Drawing& d, std::uint64_t handle, float start, float end) {
  // Arcs are written as LineStrings; see arc_run for the expected points.
  cad::Entity e = base_entity(kWalls, handle, kTypeArc);
  cad::ArcGeometry arc;
  arc.center = {10, 10, 0};
  arc.radius = 2;
  arc.start_angle = start;
  arc.end_angle = end;
  e.set_geometry<cad::GeometryKind::arc>(arc);
  return {d.add(std::move(e))};
}

cad::Entity polyline(Drawing& d, std::vector<cad::Point3f> vertices, bool closed,
                     std::vector<float> bulges, std::int32_t layer, std::uint64_t handle) {
  cad::Entity e = base_entity(layer, handle, kTypeLwPolyline);
  cad::PolylineGeometry geometry;
  // Vertices live in the graph's shared point pool; the geometry holds only the index of the first
  // point and the count. The entity is not added, so the caller either adds it or makes it a block
  // member.
  geometry.first_point = d.graph.add_points(vertices.data(), vertices.size());
  geometry.point_count = static_cast<std::int32_t>(vertices.size());
  geometry.closed = closed;
  geometry.bulges = std::move(bulges);
  e.set_geometry<cad::GeometryKind::lw_polyline>(std::move(geometry));
  return e;
}

// Block Tagged (one line) inserted on Walls with five attribute references;
// two of them visible ATTRIB entities.
Top build_attributes(Drawing& d) {
  // Layout used by the "attributes" case: the block line is written with the insert's attribute
  // members, and the two ATTRIB entities are written as part of the insert.
  const std::int32_t block = d.add_block("Tagged");
  d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 81), block);
  const std::int32_t room = d.add(make_attrib("Room", "101", {3, 4, 0}, kLayer0, 82));
  const std::int32_t layer = d.add(make_attrib("cadLayer", "X", {5, 6, 0}, kLayer0, 83));
  const std::int32_t insert = d.add(make_insert(block, {0, 0, 0}, 1, kWalls, 80));
  // Three references are invisible and point at the Room text. In the expected members, the empty
  // tag appears nowhere; the tags "cadLayer" and the one starting with two underscores gain the
  // prefix "dwg_" in the flattened members, while "Room" and "ca" do not.
  d.insert_of(insert).attributes = {
      attribute_ref("Room", "101", true, room), attribute_ref("cadLayer", "X", true, layer),
      attribute_ref("__morlixFeatureId", "7", false, room), attribute_ref("ca", "2", false, room),
      attribute_ref("", "v", false, room)};
  // The attribute texts themselves are not written at the top level.
  return {room, insert};
}

// First the nested cadAttributes object with the four non-empty tags, then the same pairs as flat
// properties under the names shown.
const std::string kAttributeMembers =
    R"(,"cadAttributes":{"Room":"101","cadLayer":"X","__morlixFeatureId":"7","ca":"2"},)"
    R"("Room":"101","dwg_cadLayer":"X","dwg___morlixFeatureId":"7","ca":"2")";

std::string attrib_line(int handle, const std::string& at, const std::string& tag,
                        const std::string& value) {
  const std::string h = std::to_string(handle);
  // An ATTRIB carries its text twice, as cadText and cadValue, with height 2.5 and rotation 0,
  // plus the block and insert of the insert it belongs to and that insert's attribute members.
  return R"({"layer":"Walls","geometry":{"type":"Point","coordinates":)" + at +
         R"(},"properties":{"cadLayer":"Walls","cadEntityId":)" + h + R"(,"cadHandle":)" + h +
         R"(,"cadType":"ATTRIB","cadTypeCode":2,"cadColor":"#0000FF","cadLineweight":0,)"
         R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
         R"("cadBlockHeaderHandle":0,"cadInBlock":false,"cadOriginalLayer":"0","cadText":")" +
         value + R"(","cadTextHeight":2.5,"cadTextRotation":0,"cadTag":")" + tag +
         R"(","cadValue":")" + value + R"(","cadBlockName":"Tagged","cadInsertHandle":80)" +
         kAttributeMembers + "}}\n";
}

// Blocks B0 .. B(levels - 1): B0 holds a line, every further block an insert
// of the one before; the top-level insert of the last block is on Walls.
Top build_chain(Drawing& d, int levels) {
  std::int32_t previous = -1;
  for (int k = 0; k < levels; ++k) {
    std::string name = "B";
    name += std::to_string(k);
    const std::int32_t block = d.add_block(std::move(name));
    // B0's line has handle 96 and the insert in block Bk has handle 96 + k. The line therefore
    // reports insert 97, the insert in B1 that places B0, as its nearest insert.
    cad::Entity member = k == 0 ? make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 96)
                                : make_insert(previous, {0, 0, 0}, 1, kLayer0, 96 + k);
    // Colour by block lets every level pass the colour down, so the line ends with the Walls
    // colour of the top insert.
    member.color_index = 0;
    d.add_member(std::move(member), block);
    previous = block;
  }
  // Top-level insert, handle 128, of the last block Bk.
  return {d.add(make_insert(previous, {0, 0, 0}, 1, kWalls, 128))};
}

Top build_minsert(Drawing& d, std::int32_t rows, std::int32_t columns) {
  const std::int32_t block = d.add_block("Dot");
  d.add_member(make_point({0, 0, 0}, kLayer0, 144), block);
  cad::Entity e = make_insert(block, {0, 0, 0}, 1, kWalls, 145);
  // The same insert data with the MINSERT type code becomes a grid. Cell (row r, column c) is
  // placed at (c * column_spacing, r * row_spacing), and the expected lines follow that order.
  e.type_code = kTypeMinsert;
  cad::InsertGeometry& grid = *e.insert();
  grid.rows = rows;
  grid.columns = columns;
  grid.column_spacing = 1;
  grid.row_spacing = 10;
  return {d.add(std::move(e))};
}

// A MINSERT of `outer` cells of a block holding a MINSERT of 1 x 3 cells of
// a block without members.
Top build_nested_minsert(Drawing& d, std::int32_t outer_rows, std::int32_t outer_columns) {
  const std::int32_t empty = d.add_block("Empty");
  const std::int32_t grid = d.add_block("Grid");
  cad::Entity inner = make_insert(empty, {0, 0, 0}, 1, kLayer0, 150);
  // Rows are left as made by make_insert; the inner grid has three columns of a block that draws
  // nothing.
  inner.insert()->columns = 3;
  d.add_member(std::move(inner), grid);
  cad::Entity outer = make_insert(grid, {0, 0, 0}, 1, kWalls, 151);
  outer.insert()->rows = outer_rows;
  outer.insert()->columns = outer_columns;
  return {d.add(std::move(outer))};
}

// The line of an entity on Walls drawn as `type`; a member of block `block`
// (on layer 0) when `insert_handle` is not 0.
std::string walls_outline(const std::string& type, const std::string& coordinates, int handle,
                          const std::string& cad_type, int type_code, const std::string& block = "",
                          int insert_handle = 0) {
  const std::string h = std::to_string(handle);
  // A top-level entity gets only "cadInBlock":false; a block member also gets its original layer
  // "0", the block name and the nearest insert handle.
  const std::string in_block =
      insert_handle == 0 ? std::string(R"("cadInBlock":false)")
                         : R"("cadInBlock":true,"cadOriginalLayer":"0","cadBlockName":")" + block +
                               R"(","cadInsertHandle":)" + std::to_string(insert_handle);
  return R"({"layer":"Walls","geometry":{"type":")" + type + R"(","coordinates":)" + coordinates +
         R"(},"properties":{"cadLayer":"Walls","cadEntityId":)" + h + R"(,"cadHandle":)" + h +
         R"(,"cadType":")" + cad_type + R"(","cadTypeCode":)" + std::to_string(type_code) +
         R"(,"cadColor":"#0000FF","cadLineweight":0,"cadColorIndex":256,"cadLinetypeScale":1,)"
         R"("cadOwnerHandle":0,"cadBlockHeaderHandle":0,)" +
         in_block + "}}\n";
}

std::string walls_polyline(const std::string& type, const std::string& coordinates, int handle) {
  return walls_outline(type, coordinates, handle, "LWPOLYLINE", kTypeLwPolyline);
}

// A closed polyline of block Far (on layer 0, handle 241) inserted on Walls at
// (1e6, 1e6), where float32 steps are 1/16.
Top build_far_polyline(Drawing& d, const std::vector<cad::Point3f>& vertices) {
  const std::int32_t block = d.add_block("Far");
  cad::Entity e = polyline(d, vertices, true, {}, kLayer0, 241);
  // The member's bounds are set to its vertices near the block base point, so the block keeps it
  // as a member.
  for (const cad::Point3f& v : vertices) e.bounds.expand(v);
  d.add_member(std::move(e), block);
  // At 1e6 the float32 spacing is 2^-4 = 1/16, so member offsets like 0.001 vanish once the insert
  // moves them there.
  return {d.add(make_insert(block, {1e6f, 1e6f, 0}, 1, kWalls, 240))};
}

Top build_circle(Drawing& d, std::uint64_t handle, cad::Point3f center, float radius) {
  cad::Entity e = base_entity(kWalls, handle, kTypeCircle);
  cad::EllipseGeometry circle;
  circle.center = center;
  circle.major_radius = radius;
  // Only centre and radius are set; the circle case below also sets the end angle.
  e.set_geometry<cad::GeometryKind::circle>(circle);
  return {d.add(std::move(e))};
}

// The line of a top-level LINE from (0,0) to (1,0) on the layer quoted as
// given, with that layer's colour.
std::string top_line(const std::string& quoted_layer, std::uint64_t handle,
                     const std::string& color) {
  const std::string h = std::to_string(handle);
  // The layer text comes pre-quoted, so the expected line shows exactly the escaping the writer
  // must produce.
  return R"({"layer":)" + quoted_layer +
         R"(,"geometry":{"type":"LineString","coordinates":[[0,0],[1,0]]},)"
         R"("properties":{"cadLayer":)" +
         quoted_layer + R"(,"cadEntityId":)" + h + R"(,"cadHandle":)" + h +
         R"(,"cadType":"LINE","cadTypeCode":19,"cadColor":")" + color +
         R"(","cadLineweight":0,"cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
         R"("cadBlockHeaderHandle":0,"cadInBlock":false}})"
         "\n";
}

// One writer case: how to build the drawing and which top-level entities to write, then the exact
// output, the number of skipped entities and the error messages the run must report.
struct WriterCase {
  std::string name;
  std::function<Top(Drawing&)> build;
  std::string expected;
  std::int32_t skipped = 0;
  std::vector<std::string> errors = {};
};

std::vector<WriterCase> writer_cases() {
  std::vector<WriterCase> cases;

  cases.push_back(
      {"line_by_layer",
       [](Drawing& d) {
         cad::Entity e = make_line({0, 0, 0}, {1.5f, 2, 0}, kWalls, 16);
         // 0.35f prints as 0.35 through the six-digit plain number format.
         e.lineweight = 0.35f;
         e.linetype_scale = 2.5f;
         e.owner_handle = 31;
         return Top{d.add(std::move(e))};
       },
       R"({"layer":"Walls","geometry":{"type":"LineString","coordinates":[[0,0],[1.5,2]]},)"
       R"("properties":{"cadLayer":"Walls","cadEntityId":16,"cadHandle":16,"cadType":"LINE",)"
       R"("cadTypeCode":19,"cadColor":"#0000FF","cadLineweight":0.35,"cadColorIndex":256,)"
       R"("cadLinetypeScale":2.5,"cadOwnerHandle":31,"cadBlockHeaderHandle":0,"cadInBlock":false}})"
       "\n"});

  // The id is the handle written signed; the widest handles fill the members.
  cases.push_back(
      {"handles_past_the_signed_range",
       [](Drawing& d) {
         // The all-ones handle is 18446744073709551615 unsigned; as a signed 64-bit id it is -1.
         cad::Entity e = make_line({0, 0, 0}, {1, 0, 0}, kWalls, ~std::uint64_t{0});
         e.owner_handle = ~std::uint64_t{0};
         e.block_header_handle = ~std::uint64_t{0};
         return Top{d.add(std::move(e))};
       },
       R"({"layer":"Walls","geometry":{"type":"LineString","coordinates":[[0,0],[1,0]]},)"
       R"("properties":{"cadLayer":"Walls","cadEntityId":-1,"cadHandle":18446744073709551615,)"
       R"("cadType":"LINE","cadTypeCode":19,"cadColor":"#0000FF","cadLineweight":0,)"
       R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":18446744073709551615,)"
       R"("cadBlockHeaderHandle":18446744073709551615,"cadInBlock":false}})"
       "\n"});

  cases.push_back(
      {"closed_polyline_colour_index",
       [](Drawing& d) {
         cad::Entity e =
             polyline(d, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}, true, {}, kWalls, 17);
         // Colour index 1 gives #FF0000. The closed four-vertex outline becomes a Polygon whose
         // ring repeats [0,0] at the end.
         e.color_index = 1;
         return Top{d.add(std::move(e))};
       },
       R"({"layer":"Walls","geometry":{"type":"Polygon","coordinates":)"
       R"([[[0,0],[4,0],[4,3],[0,3],[0,0]]]},"properties":{"cadLayer":"Walls","cadEntityId":17,)"
       R"("cadHandle":17,"cadType":"LWPOLYLINE","cadTypeCode":77,"cadColor":"#FF0000",)"
       R"("cadLineweight":0,"cadColorIndex":1,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
       R"("cadBlockHeaderHandle":0,"cadInBlock":false}})"
       "\n"});

  cases.push_back(
      {"bulge",
       [](Drawing& d) {
         // Layer "0" is written with colour #FFFFFF.
         return Top{d.add(polyline(d, {{0, 0, 0}, {4, 0, 0}}, false, {0.5f}, kLayer0, 18))};
       },
       R"({"layer":"0","geometry":{"type":"LineString","coordinates":)" + bulge_run() +
           R"(},"properties":{"cadLayer":"0","cadEntityId":18,"cadHandle":18,)"
           R"("cadType":"LWPOLYLINE","cadTypeCode":77,"cadColor":"#FFFFFF","cadLineweight":0,)"
           R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
           R"("cadBlockHeaderHandle":0,"cadInBlock":false}})"
           "\n"});

  cases.push_back(
      {"circle",
       [](Drawing& d) {
         cad::Entity e = base_entity(kWalls, 19, kTypeCircle);
         cad::EllipseGeometry circle;
         circle.center = {10, 10, 0};
         circle.major_radius = 2;
         // 6.2831855f is the float32 closest to a full turn; the circle becomes a Polygon ring of
         // 73 positions.
         circle.end_angle = 6.2831855f;
         e.set_geometry<cad::GeometryKind::circle>(circle);
         return Top{d.add(std::move(e))};
       },
       R"({"layer":"Walls","geometry":{"type":"Polygon","coordinates":[)" + circle_ring(10, 10, 2) +
           R"(]},"properties":{"cadLayer":"Walls","cadEntityId":19,"cadHandle":19,)"
           R"("cadType":"CIRCLE","cadTypeCode":18,"cadColor":"#0000FF","cadLineweight":0,)"
           R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
           R"("cadBlockHeaderHandle":0,"cadInBlock":false}})"
           "\n"});

  // The angles are computed in double and narrowed to float, the same values build_arc stores and
  // arc_run reads back.
  const float deg92 = static_cast<float>(92 * std::numbers::pi / 180);
  const float deg1 = static_cast<float>(std::numbers::pi / 180);
  cases.push_back({"arc_full_turn", [](Drawing& d) { return build_arc(d, 20, 0.5f, 0.5f); },
                   arc_line(20, arc_run(10, 10, 2, 0.5f, 0.5f, 72))});
  cases.push_back({"arc_92_degrees", [=](Drawing& d) { return build_arc(d, 21, 0, deg92); },
                   arc_line(21, arc_run(10, 10, 2, 0, deg92, 19))});
  cases.push_back({"arc_1_degree", [=](Drawing& d) { return build_arc(d, 22, 0, deg1); },
                   arc_line(22, arc_run(10, 10, 2, 0, deg1, 2))});

  cases.push_back(
      {"layer_index_out_of_range",
       [](Drawing& d) {
         // Layer index 99 is beyond the layer table, so the line is written on layer "0" with that
         // layer's colour.
         return Top{d.add(make_line({0, 0, 0}, {1, 1, 0}, 99, 23))};
       },
       R"({"layer":"0","geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]},)"
       R"("properties":{"cadLayer":"0","cadEntityId":23,"cadHandle":23,"cadType":"LINE",)"
       R"("cadTypeCode":19,"cadColor":"#FFFFFF","cadLineweight":0,"cadColorIndex":256,)"
       R"("cadLinetypeScale":1,"cadOwnerHandle":0,"cadBlockHeaderHandle":0,"cadInBlock":false}})"
       "\n"});

  cases.push_back(
      {"true_colour",
       [](Drawing& d) {
         cad::Entity e = make_line({0, 0, 0}, {1, 1, 0}, kWalls, 24);
         e.color_index = 1;
         // The true colour takes precedence over index 1 in cadColor, while cadColorIndex still
         // reports 1.
         e.has_true_color = true;
         e.true_color = {0x12, 0x34, 0x56, 0xFF};
         return Top{d.add(std::move(e))};
       },
       R"({"layer":"Walls","geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]},)"
       R"("properties":{"cadLayer":"Walls","cadEntityId":24,"cadHandle":24,"cadType":"LINE",)"
       R"("cadTypeCode":19,"cadColor":"#123456","cadLineweight":0,"cadColorIndex":1,)"
       R"("cadLinetypeScale":1,"cadOwnerHandle":0,"cadBlockHeaderHandle":0,"cadInBlock":false}})"
       "\n"});

  // Base point (1, 1), insertion (10, 20), scale 2: (1,1) -> (10,20), (2,1) -> (12,20).
  cases.push_back(
      {"insert_colour_by_block",
       [](Drawing& d) {
         const std::int32_t block = d.add_block("Door", {1, 1, 0});
         cad::Entity member = make_line({1, 1, 0}, {2, 1, 0}, kLayer0, 32);
         // Colour 0 is by block: the member takes the insert's colour 3 (#00FF00), and since it is
         // on layer 0 it also takes the insert's layer Doors.
         member.color_index = 0;
         d.add_member(std::move(member), block);
         cad::Entity insert = make_insert(block, {10, 20, 0}, 2, kDoors, 48);
         insert.color_index = 3;
         return Top{d.add(std::move(insert))};
       },
       R"({"layer":"Doors","geometry":{"type":"LineString","coordinates":[[10,20],[12,20]]},)"
       R"("properties":{"cadLayer":"Doors","cadEntityId":32,"cadHandle":32,"cadType":"LINE",)"
       R"("cadTypeCode":19,"cadColor":"#00FF00","cadLineweight":0,"cadColorIndex":0,)"
       R"("cadLinetypeScale":1,"cadOwnerHandle":0,"cadBlockHeaderHandle":0,"cadInBlock":true,)"
       R"("cadOriginalLayer":"0","cadBlockName":"Door","cadInsertHandle":48}})"
       "\n"});

  // Inner at (5, 0) inside Outer at (100, 0): the line moves by 105.
  cases.push_back(
      {"nested_inserts",
       [](Drawing& d) {
         const std::int32_t inner = d.add_block("Inner");
         const std::int32_t outer = d.add_block("Outer");
         cad::Entity line = make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 64);
         // Both the line and the nested insert are by block, so the colour comes from the outer
         // insert on Walls. The reported block and insert are the nearest ones, Inner and 65.
         line.color_index = 0;
         d.add_member(std::move(line), inner);
         cad::Entity nested = make_insert(inner, {5, 0, 0}, 1, kLayer0, 65);
         nested.color_index = 0;
         d.add_member(std::move(nested), outer);
         return Top{d.add(make_insert(outer, {100, 0, 0}, 1, kWalls, 66))};
       },
       R"({"layer":"Walls","geometry":{"type":"LineString","coordinates":[[105,0],[106,0]]},)"
       R"("properties":{"cadLayer":"Walls","cadEntityId":64,"cadHandle":64,"cadType":"LINE",)"
       R"("cadTypeCode":19,"cadColor":"#0000FF","cadLineweight":0,"cadColorIndex":0,)"
       R"("cadLinetypeScale":1,"cadOwnerHandle":0,"cadBlockHeaderHandle":0,"cadInBlock":true,)"
       R"("cadOriginalLayer":"0","cadBlockName":"Inner","cadInsertHandle":65}})"
       "\n"});

  const std::string chain_line =
      R"({"layer":"Walls","geometry":{"type":"LineString","coordinates":[[0,0],[1,0]]},)"
      R"("properties":{"cadLayer":"Walls","cadEntityId":96,"cadHandle":96,"cadType":"LINE",)"
      R"("cadTypeCode":19,"cadColor":"#0000FF","cadLineweight":0,"cadColorIndex":0,)"
      R"("cadLinetypeScale":1,"cadOwnerHandle":0,"cadBlockHeaderHandle":0,"cadInBlock":true,)"
      R"("cadOriginalLayer":"0","cadBlockName":"B0","cadInsertHandle":97}})"
      "\n";
  // Sixteen nested blocks still write the line; seventeen write nothing and count one skip.
  cases.push_back({"nesting_16_deep", [](Drawing& d) { return build_chain(d, 16); }, chain_line});
  // The expected skip count is 1 and the output is empty.
  cases.push_back({"nesting_17_deep", [](Drawing& d) { return build_chain(d, 17); }, "", 1});

  // Loop contains an insert of itself; each top-level insert writes the line
  // once and skips the inner insert.
  cases.push_back({"cyclic_insert",
                   [](Drawing& d) {
                     const std::int32_t block = d.add_block("Loop");
                     d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 112), block);
                     d.add_member(make_insert(block, {0, 0, 0}, 1, kLayer0, 113), block);
                     return Top{d.add(make_insert(block, {0, 0, 0}, 1, kWalls, 114)),
                                d.add(make_insert(block, {10, 0, 0}, 1, kWalls, 115))};
                   },
                   walls_member_line("[[0,0],[1,0]]", 112, "Loop", 114) +
                       walls_member_line("[[10,0],[11,0]]", 112, "Loop", 115),
                   2});

  // Ping and Pong insert each other: met inside Ping, an insert of Pong is on
  // Ping's cycle and counts as skipped, as it does below Start, whose insert
  // of Ping is on no cycle.
  cases.push_back({"two_block_cycle",
                   [](Drawing& d) {
                     const std::int32_t ping = d.add_block("Ping");
                     const std::int32_t pong = d.add_block("Pong");
                     const std::int32_t start = d.add_block("Start");
                     d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 116), ping);
                     d.add_member(make_insert(pong, {0, 0, 0}, 1, kLayer0, 117), ping);
                     d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 118), pong);
                     d.add_member(make_insert(ping, {0, 0, 0}, 1, kLayer0, 119), pong);
                     d.add_member(make_insert(ping, {10, 0, 0}, 1, kLayer0, 120), start);
                     return Top{d.add(make_insert(ping, {0, 0, 0}, 1, kWalls, 121)),
                                d.add(make_insert(start, {0, 0, 0}, 1, kWalls, 122))};
                   },
                   walls_member_line("[[0,0],[1,0]]", 116, "Ping", 121) +
                       walls_member_line("[[10,0],[11,0]]", 116, "Ping", 120),
                   2});
  // Without a cycle a block is expanded on every path that reaches it.
  cases.push_back({"block_reached_twice",
                   [](Drawing& d) {
                     const std::int32_t leaf = d.add_block("Leaf");
                     const std::int32_t pair = d.add_block("Pair");
                     d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 123), leaf);
                     d.add_member(make_insert(leaf, {0, 0, 0}, 1, kLayer0, 124), pair);
                     d.add_member(make_insert(leaf, {10, 0, 0}, 1, kLayer0, 125), pair);
                     return Top{d.add(make_insert(pair, {0, 0, 0}, 1, kWalls, 126))};
                   },
                   walls_member_line("[[0,0],[1,0]]", 123, "Leaf", 124) +
                       walls_member_line("[[10,0],[11,0]]", 123, "Leaf", 125)});

  // Candidates: the block's entities, then its members, then by block header
  // handle; each once, none far from the base point, no attribute texts.
  cases.push_back(
      {"block_members",
       [](Drawing& d) {
         const std::int32_t block = d.add_block("Set");
         // Block 0 is Set, the only block; header handle 0x99 ties the entities below to it.
         d.graph.blocks()[0].block_header_handle = 0x99;
         const std::int32_t a = d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 225), block);
         d.add_member(make_line({5000, 0, 0}, {5001, 0, 0}, kLayer0, 226), block);
         cad::Entity b_line = make_line({2, 0, 0}, {3, 0, 0}, kLayer0, 227);
         b_line.block_header_handle = 0x99;
         b_line.in_block = true;
         const std::int32_t b = d.add(std::move(b_line));
         cad::Entity c_line = make_line({4, 0, 0}, {5, 0, 0}, kLayer0, 228);
         c_line.block_header_handle = 0x99;
         c_line.in_block = true;
         d.add(std::move(c_line));
         cad::Entity attrib = make_attrib("T", "t", {0, 0, 0}, kLayer0, 229);
         attrib.block_header_handle = 0x99;
         // The ATTRIB names the block by its header handle, but no line is expected for it.
         d.add(std::move(attrib));
         // Far from the base point or without bounds, but the file's own
         // members: they stay, unlike line 226 that only the list names.
         cad::Entity unbounded = make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 230);
         unbounded.bounds = {};
         unbounded.block_header_handle = 0x99;
         unbounded.in_block = true;
         d.add(std::move(unbounded));
         cad::Entity far = make_line({5000, 0, 0}, {5001, 0, 0}, kLayer0, 231);
         far.owner_handle = 0x99;
         far.in_block = true;
         // Owner handle 0x99 (153) names the block; owned_by writes it as 153 in the expected
         // line.
         const std::int32_t far_index = d.add(std::move(far));
         d.graph.blocks()[0].entity_indices.push_back(a);
         d.graph.blocks()[0].entity_indices.push_back(far_index);
         // b is listed again after the header-handle entities found it, and -5 and 1000000 are not
         // entity indices. The expected output has b once and no skip for the other two.
         d.graph.blocks()[0].member_indices = {b, -5, 1000000};
         return Top{d.add(make_insert(block, {0, 0, 0}, 1, kWalls, 224))};
       },
       walls_member_line("[[0,0],[1,0]]", 225, "Set", 224) +
           owned_by(walls_member_line("[[5000,0],[5001,0]]", 231, "Set", 224), 153) +
           walls_member_line("[[2,0],[3,0]]", 227, "Set", 224, 0x99) +
           walls_member_line("[[4,0],[5,0]]", 228, "Set", 224, 0x99) +
           walls_member_line("[[0,0],[1,0]]", 230, "Set", 224, 0x99)});

  // Two rows by three columns: the three dots of row 0 come first, then row 1 at y = 10.
  cases.push_back({"minsert_grid", [](Drawing& d) { return build_minsert(d, 2, 3); },
                   dot_line(0, 0) + dot_line(1, 0) + dot_line(2, 0) + dot_line(0, 10) +
                       dot_line(1, 10) + dot_line(2, 10)});
  std::string thousand;
  for (int k = 0; k < 1000; ++k) thousand += dot_line(k, 0);
  // Grids of grids of a block that draws nothing make nothing and count
  // nothing, however many cells they multiply to.
  cases.push_back({"nested_minsert_of_an_empty_block",
                   [](Drawing& d) { return build_nested_minsert(d, 1000, 1000); }, ""});
  // Zero rows is written as one row, and the 5000 columns produce only the 1000 lines in
  // `thousand`.
  cases.push_back(
      {"minsert_clamped", [](Drawing& d) { return build_minsert(d, 0, 5000); }, thousand});

  // The block's line carries the insert's attribute members, and the two visible ATTRIBs follow,
  // on Walls with Tagged and insert 80.
  cases.push_back({"attributes", build_attributes,
                   walls_member_line("[[0,0],[1,0]]", 81, "Tagged", 80, 0, kAttributeMembers) +
                       attrib_line(82, "[3,4]", "Room", "101") +
                       attrib_line(83, "[5,6]", "cadLayer", "X")});

  // A negative index must not wrap onto entity 0 (a visible attribute text);
  // one at or beyond the entity count is passed over.
  cases.push_back(
      {"attribute_index_out_of_range",
       [](Drawing& d) {
         d.add(make_attrib("A", "a", {0, 0, 0}, kLayer0, 90));
         const std::int32_t block = d.add_block("Plain");
         d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 91), block);
         const std::int32_t insert = d.add(make_insert(block, {0, 0, 0}, 1, kWalls, 92));
         // Cast to 32 bits, either index would be 0, the index of ATTRIB 90; the expected output
         // writes no ATTRIB and still lists both pairs in the members.
         cad::AttributeRef negative{"A", "a", {}, true, 0, -(std::int64_t{1} << 32)};
         cad::AttributeRef beyond{"B", "b", {}, true, 0, std::int64_t{1} << 40};
         d.insert_of(insert).attributes = {negative, beyond};
         return Top{insert};
       },
       walls_member_line("[[0,0],[1,0]]", 91, "Plain", 92, 0,
                         R"(,"cadAttributes":{"A":"a","B":"b"},"A":"a","B":"b")"),
       1});

  cases.push_back({"escaping",
                   [](Drawing& d) {
                     // A layer name holding a quote and a backslash, which must be escaped in both
                     // layer and cadLayer.
                     const std::int32_t layer = d.graph.add_layer(make_layer("La\"yer\\", -1));
                     cad::Entity e = make_text(cad::GeometryKind::text,
                                               "Say \"hi\"\\\t\n\r\x01\x1b\xC3\xA9\x7F", {1, 2, 0},
                                               layer, 160, kTypeText);
                     // 0.35f prints as 0.35, and 1.5707964f as 1.5708 at six digits.
                     e.text()->height = 0.35f;
                     e.text()->rotation = 1.5707964f;
                     return Top{d.add(std::move(e))};
                   },
                   R"({"layer":"La\"yer\\","geometry":{"type":"Point","coordinates":[1,2]},)"
                   R"("properties":{"cadLayer":"La\"yer\\","cadEntityId":160,"cadHandle":160,)"
                   R"("cadType":"TEXT","cadTypeCode":1,"cadColor":"#FFFFFF","cadLineweight":0,)"
                   R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
                   R"("cadBlockHeaderHandle":0,"cadInBlock":false,)"
                   R"("cadText":"Say \"hi\"\\\t\n\r\u0001\u001b)"
                   "\xC3\xA9\x7F"
                   R"(","cadTextHeight":0.35,"cadTextRotation":1.5708}})"
                   "\n"});

  // Each layer's name is quoted once per writer: every feature takes its own.
  cases.push_back({"layer_changes_between_features",
                   [](Drawing& d) {
                     // Quoting is done once per layer, so the writer must switch back to this name
                     // after the Walls line.
                     const std::int32_t odd = d.graph.add_layer(make_layer("a\"b", -1));
                     return Top{d.add(make_line({0, 0, 0}, {1, 0, 0}, odd, 161)),
                                d.add(make_line({0, 0, 0}, {1, 0, 0}, kWalls, 162)),
                                d.add(make_line({0, 0, 0}, {1, 0, 0}, odd, 163))};
                   },
                   top_line(R"("a\"b")", 161, "#FFFFFF") + top_line(R"("Walls")", 162, "#0000FF") +
                       top_line(R"("a\"b")", 163, "#FFFFFF")});

  cases.push_back(
      {"non_finite_numbers_print_null",
       [](Drawing& d) {
         cad::Entity text =
             make_text(cad::GeometryKind::mtext, "n", {0, 0, 0}, kWalls, 176, kTypeMtext);
         text.lineweight = kNaN;
         text.linetype_scale = kInf;
         text.text()->height = -kInf;
         text.text()->rotation = kNaN;
         cad::Entity custom = make_line({0, 0, 0}, {1, 0, 0}, kWalls, 177);
         // Type code 600 is written as cadType "CUSTOM", but its line geometry is still written.
         custom.type_code = 600;
         custom.lineweight = kInf;
         // NaN and both infinities print as null in every plain number field.
         return Top{d.add(std::move(text)), d.add(std::move(custom))};
       },
       R"({"layer":"Walls","geometry":{"type":"Point","coordinates":[0,0]},)"
       R"("properties":{"cadLayer":"Walls","cadEntityId":176,"cadHandle":176,)"
       R"("cadType":"MTEXT","cadTypeCode":44,"cadColor":"#0000FF","cadLineweight":null,)"
       R"("cadColorIndex":256,"cadLinetypeScale":null,"cadOwnerHandle":0,)"
       R"("cadBlockHeaderHandle":0,"cadInBlock":false,"cadText":"n","cadTextHeight":null,)"
       R"("cadTextRotation":null}})"
       "\n"
       R"({"layer":"Walls","geometry":{"type":"LineString","coordinates":[[0,0],[1,0]]},)"
       R"("properties":{"cadLayer":"Walls","cadEntityId":177,"cadHandle":177,)"
       R"("cadType":"CUSTOM","cadTypeCode":600,"cadColor":"#0000FF","cadLineweight":null,)"
       R"("cadColorIndex":256,"cadLinetypeScale":1,"cadOwnerHandle":0,)"
       R"("cadBlockHeaderHandle":0,"cadInBlock":false}})"
       "\n"});

  cases.push_back({"nan_coordinate",
                   [](Drawing& d) {
                     return Top{d.add(make_line({kNaN, 0, 0}, {1, 0, 0}, kWalls, 178))};
                   },
                   "",
                   0,
                   {"Invalid CAD coordinate"}});

  // Scale 1e10 takes 1e30 beyond float32: the line already written stays and
  // the block can be expanded again afterwards.
  cases.push_back({"coordinate_beyond_float32",
                   [](Drawing& d) {
                     const std::int32_t block = d.add_block("Huge");
                     d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 193), block);
                     d.add_member(make_line({1e30f, 0, 0}, {0, 0, 0}, kLayer0, 194), block);
                     return Top{d.add(make_insert(block, {0, 0, 0}, 1e10f, kWalls, 192)),
                                d.add(make_insert(block, {0, 0, 0}, 1, kWalls, 195))};
                   },
                   walls_member_line("[[0,0],[1e+10,0]]", 193, "Huge", 192) +
                       walls_member_line("[[0,0],[1,0]]", 193, "Huge", 195) +
                       walls_member_line("[[1.000000015e+30,0],[0,0]]", 194, "Huge", 195),
                   0,
                   {"Invalid CAD coordinate"}});

  // One feature per loop: a triangle; a segment, its two positions twice; a
  // point, counted.
  cases.push_back(
      {"hatch_loops",
       [](Drawing& d) {
         cad::Entity e = base_entity(kWalls, 208, kTypeHatch);
         cad::HatchGeometry hatch;
         // Three distinct positions make a Polygon, closed by repeating [0,0].
         hatch.loops.push_back(polyline_loop({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}));
         // Only two distinct positions: a LineString that keeps all four positions as given.
         hatch.loops.push_back(polyline_loop({{5, 5, 0}, {6, 6, 0}, {5, 5, 0}, {6, 6, 0}}));
         // One distinct position makes no feature and is the one skip.
         hatch.loops.push_back(polyline_loop({{7, 7, 0}, {7, 7, 0}, {7, 7, 0}, {7, 7, 0}}));
         e.set_geometry<cad::GeometryKind::hatch>(std::move(hatch));
         return Top{d.add(std::move(e))};
       },
       walls_outline("Polygon", "[[[0,0],[2,0],[0,2],[0,0]]]", 208, "HATCH", kTypeHatch) +
           walls_outline("LineString", "[[5,5],[6,6],[5,5],[6,6]]", 208, "HATCH", kTypeHatch),
       1});

  // Counted: ellipse, index out of range, zero radius circle, negative radius
  // arc, empty text, two polylines outside the pool, ray, shape, a
  // placeholder. Not counted: invisible and paper-space entities, a
  // placeholder among them.
  cases.push_back(
      {"unwritable_entities",
       [](Drawing& d) {
         Top top;
         cad::Entity ellipse = base_entity(kWalls, 1, 35);
         ellipse.set_geometry<cad::GeometryKind::ellipse>({{0, 0, 0}, 2, {0, 0, 1}, 1, 0, 0, 1});
         top.push_back(d.add(std::move(ellipse)));
         // 999 is not the index of any entity.
         top.push_back(999);
         cad::Entity circle = base_entity(kWalls, 2, kTypeCircle);
         circle.set_geometry<cad::GeometryKind::circle>({});
         top.push_back(d.add(std::move(circle)));
         cad::Entity arc = base_entity(kWalls, 3, kTypeArc);
         arc.set_geometry<cad::GeometryKind::arc>({{0, 0, 0}, -1, 0, 1, {0, 0, 1}});
         top.push_back(d.add(std::move(arc)));
         top.push_back(d.add(make_text(cad::GeometryKind::text, "", {}, kWalls, 4, kTypeText)));
         cad::Entity outside = base_entity(kWalls, 5, kTypeLwPolyline);
         // The point range names five points that the drawing's point pool does not hold.
         outside.set_geometry<cad::GeometryKind::lw_polyline>({0, 5, false, false, 0, {}});
         top.push_back(d.add(std::move(outside)));
         cad::Entity overflow = base_entity(kWalls, 6, kTypeLwPolyline);
         // Both leading fields are INT32_MAX, so their sum lies outside the int32 range as well as
         // outside the pool.
         overflow.set_geometry<cad::GeometryKind::lw_polyline>(
             {std::numeric_limits<std::int32_t>::max(),
              std::numeric_limits<std::int32_t>::max(),
              false,
              false,
              0,
              {}});
         top.push_back(d.add(std::move(overflow)));
         cad::Entity ray = base_entity(kWalls, 7, 40);
         ray.set_geometry<cad::GeometryKind::ray>({{0, 0, 0}, {1, 0, 0}});
         top.push_back(d.add(std::move(ray)));
         cad::Entity shape = base_entity(kWalls, 10, 33);
         shape.set_geometry<cad::GeometryKind::shape>({{1, 2, 0}, 1, 0, 1, 0, 1});
         top.push_back(d.add(std::move(shape)));
         cad::Entity region = base_entity(kWalls, 11, 37);
         region.set_geometry<cad::GeometryKind::placeholder>({});
         // Added as a copy so the same placeholder can be added again below in paper space.
         top.push_back(d.add(region));
         cad::Entity hidden = make_line({0, 0, 0}, {1, 0, 0}, kWalls, 8);
         hidden.visible = false;
         top.push_back(d.add(std::move(hidden)));
         cad::Entity paper = make_line({0, 0, 0}, {1, 0, 0}, kWalls, 9);
         paper.space = 2;
         top.push_back(d.add(std::move(paper)));
         region.space = 2;
         top.push_back(d.add(std::move(region)));
         return top;
       },
       "", 10});

  // A placeholder in a block, which its owner names, counts at each place an
  // insert draws it.
  cases.push_back({"placeholder_members",
                   [](Drawing& d) {
                     const std::int32_t block = d.add_block("Solid");
                     // Header handle 0x50 is the handle the member below names as its owner.
                     d.graph.blocks()[static_cast<std::size_t>(block)].block_header_handle = 0x50;
                     cad::Entity solid = base_entity(kLayer0, 0x51, 38);
                     solid.owner_handle = 0x50;
                     solid.set_geometry<cad::GeometryKind::placeholder>({});
                     d.add_member(std::move(solid), block);
                     return Top{d.add(make_insert(block, {0, 0, 0}, 1, kWalls, 0x52)),
                                d.add(make_insert(block, {5, 0, 0}, 1, kWalls, 0x53))};
                   },
                   "", 2});

  return cases;
}

// A closed outline is written as the shape of its positions as written: a
// Polygon of three or more different ones, every position kept; a LineString
// of two, without the closing position; nothing, counted, of one.
std::vector<WriterCase> outline_cases() {
  std::vector<WriterCase> cases;
  cases.push_back(
      {"closed_two_vertices_are_a_segment",
       [](Drawing& d) {
         // A closed two-vertex polyline, then the same geometry stored as a POLYLINE_2D; both
         // become a LineString with no closing position.
         cad::Entity two_d = polyline(d, {{0, 0, 0}, {4, 0, 0}}, true, {}, kWalls, 239);
         cad::PolylineGeometry geometry = *two_d.polyline();
         two_d.set_geometry<cad::GeometryKind::polyline>(std::move(geometry));
         two_d.type_code = kTypePolyline2d;
         return Top{d.add(polyline(d, {{0, 0, 0}, {4, 0, 0}}, true, {}, kWalls, 232)),
                    d.add(std::move(two_d))};
       },
       walls_polyline("LineString", "[[0,0],[4,0]]", 232) +
           walls_outline("LineString", "[[0,0],[4,0]]", 239, "POLYLINE_2D", kTypePolyline2d)});
  std::string bulged_ring = bulge_run();
  // Inserts ",[0,0]" before the final bracket. The bulged arc to (4,0) is followed by the straight
  // closing segment (bulge 0) back to (0,0), and that closing position makes the ring a Polygon.
  bulged_ring.insert(bulged_ring.size() - 1, ",[0,0]");
  cases.push_back(
      {"closed_two_vertices_with_a_bulge",
       [](Drawing& d) {
         return Top{d.add(polyline(d, {{0, 0, 0}, {4, 0, 0}}, true, {0.5f, 0}, kWalls, 233))};
       },
       walls_polyline("Polygon", "[" + bulged_ring + "]", 233)});
  // Read from doubles whose first and last narrow to one float32.
  const cad::Point3f a{19371.01758f, 12727.58398f, 0};
  // a and b differ only in y by a few float32 steps; the step near 12727 is 2^-10.
  const cad::Point3f b{19371.01758f, 12727.58691f, 0};
  const std::string pa = position(a.x, a.y);
  cases.push_back(
      {"closed_three_vertices_first_is_last",
       [=](Drawing& d) {
         return Top{d.add(polyline(d, {a, b, a}, true, {}, kWalls, 234))};
       },
       walls_polyline("LineString", "[" + pa + "," + position(b.x, b.y) + "," + pa + "]", 234)});
  cases.push_back(
      {"closed_three_vertices_first_narrows_to_last",
       [](Drawing& d) {
         // Moved to 1e6, the offset 0.001 is far below half the 1/16 step, so the last vertex
         // narrows onto the first and two distinct positions remain.
         return build_far_polyline(d, {{0, 0, 0}, {1, 0, 0}, {0.001f, 0, 0}});
       },
       walls_outline("LineString", "[[1000000,1000000],[1000001,1000000],[1000000,1000000]]", 241,
                     "LWPOLYLINE", kTypeLwPolyline, "Far", 240)});
  cases.push_back({"closed_vertices_narrow_to_one_position",
                   [](Drawing& d) {
                     // All three vertices narrow to (1000000, 1000000): one position, no feature,
                     // one skip.
                     return build_far_polyline(d, {{0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0}});
                   },
                   "", 1});
  cases.push_back(
      {"closed_vertices_at_one_position",
       [](Drawing& d) {
         return Top{d.add(polyline(d, {{2, 2, 0}, {2, 2, 0}, {2, 2, 0}}, true, {}, kWalls, 235))};
       },
       "", 1});
  cases.push_back({"tiny_circle_far_out",
                   [](Drawing& d) {
                     // Radius 0.01 is under half the 1/16 step at 1e6, so all 73 points narrow to
                     // the centre and the circle is skipped.
                     return build_circle(d, 236, {1e6f, 1e6f, 0}, 0.01f);
                   },
                   "", 1});
  // Its 72 points narrow to a few positions, repeated ones kept; the first
  // and last narrow alike, so the ring closes without a repeat.
  std::string small_ring = circle_ring(1e6, 1e6, 0.04f);
  // Removes the 73rd position, the repeat of angle 0. The 72nd point (355 degrees) is about (1e6 +
  // 0.03985, 1e6 - 0.00349), which narrows to (1000000.0625, 1000000) like the first, so no
  // closing position is added.
  small_ring.replace(small_ring.rfind(",["), std::string::npos, "]");
  cases.push_back({"small_circle_far_out",
                   [](Drawing& d) {
                     return build_circle(d, 237, {1e6f, 1e6f, 0}, 0.04f);
                   },
                   walls_outline("Polygon", "[" + small_ring + "]", 237, "CIRCLE", kTypeCircle)});
  return cases;
}

// Makes gtest show a failing case by its name instead of its bytes.
void PrintTo(const WriterCase& c, std::ostream* os) {
  *os << c.name;
}

class WriterCaseTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterCaseTest, WritesExactLines) {
  const WriterCase& c = GetParam();
  Drawing drawing;
  const Top top = c.build(drawing);
  // Writes the given top-level indices and collects the output, skip count, errors and feature
  // count.
  const WriteRun run = run_writer(drawing.graph, top);

  EXPECT_EQ(run.output, c.expected);
  EXPECT_EQ(run.skipped, c.skipped);
  EXPECT_EQ(run.errors, c.errors);
  const std::vector<std::string> lines = split_lines(run.output);
  // Each feature is one line, so the writer's count must equal the number of lines.
  EXPECT_EQ(run.features_written, static_cast<std::int32_t>(lines.size()));
  for (const std::string& line : lines) {
    EXPECT_TRUE(testsupport::is_valid_json(line)) << line;
    EXPECT_EQ(testsupport::member_order(line),
              (std::vector<std::string>{"layer", "geometry", "properties"}))
        << line;
  }
}

// Test names come from the case names, so these must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(Drawings, WriterCaseTest, ::testing::ValuesIn(writer_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Outlines, WriterCaseTest, ::testing::ValuesIn(outline_cases()),
                         [](const auto& info) { return info.param.name; });

// A stream that refuses every byte.
class FailingBuffer : public std::streambuf {
 protected:
  // Rejecting every character and every block write makes the ostream fail on its first output.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(GeoJsonWriter, FailingStreamThrowsAndCountsNothing) {
  Drawing d;
  d.add(make_line({0, 0, 0}, {1, 0, 0}, kWalls, 1));
  FailingBuffer buffer;
  std::ostream out(&buffer);
  dwg::GeoJsonWriter writer(d.graph, out);
  try {
    writer.write_entity(0, {}, 0, nullptr, false);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    // The stream failure surfaces as this runtime_error, not as a skip.
    EXPECT_STREQ(error.what(), "Cannot write converted drawing");
  }
  // The feature that failed to reach the stream is not counted.
  EXPECT_EQ(writer.features_written(), 0);
}

// The export skips and counts an entity with a coordinate that is not a finite
// float32 and writes the others; a failing stream is no such skip.
TEST(DrawingFeatures, OnlyInvalidCoordinatesAreSkipped) {
  Drawing d;
  d.add(make_line({0, 0, 0}, {1, 0, 0}, kWalls, 1));
  d.add(make_line({kNaN, 0, 0}, {1, 0, 0}, kWalls, 2));
  d.add(make_point({2, 3, 0}, kWalls, 3));
  std::ostringstream out;
  // Starting from -7 shows that write_features sets the count rather than adding to it.
  std::int32_t skipped = -7;
  std::string error;
  EXPECT_EQ(dwg::write_features(d.graph, out, skipped, error), 2);
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(error, "");
  // Output equals writing entities 0 and 2 alone, so the NaN line left nothing behind.
  EXPECT_EQ(out.str(), run_writer(d.graph, {0, 2}).output);

  FailingBuffer buffer;
  std::ostream failing(&buffer);
  skipped = -7;
  try {
    dwg::write_features(d.graph, failing, skipped, error);
    FAIL() << "no exception";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "Cannot write converted drawing");
  }
  // When the stream fails, write_features throws before it sets skipped, so -7 is left in place.
  EXPECT_EQ(skipped, -7);
}

// A drawing of a line and an entity that no decoder converts: the entity is
// skipped in model space, and neither written nor skipped in paper space.
TEST(DrawingFeatures, EntitiesNoDecoderConvertsAreSkippedOnlyWhereDrawn) {
  constexpr std::uint8_t kPaperSpace = 1;
  constexpr std::uint8_t kModelSpace = 2;
  for (const std::uint16_t type : {37, 38, 39, 43, 74, 498}) {
    for (const std::uint8_t mode : {kModelSpace, kPaperSpace}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", entity mode " << int{mode});
      testsupport::ObjectImage image;
      // Line object 0x20 is the one entity that always converts, so each export writes exactly one
      // feature.
      image.add(0x20, testsupport::line_object(dwg::DwgVersion::r2000, 0x20, 0, 0, 1, 1));
      testsupport::ObjectParts entity =
          testsupport::object_start(dwg::DwgVersion::r2000, type, 0x21, true);
      // Common entity data in the given space mode, then a zero BS value, as this test writes the
      // object.
      testsupport::write_entity_common(dwg::DwgVersion::r2000, entity.after_size, mode);
      entity.after_size.write_bs(0);
      image.add(0x21, entity);
      const std::vector<std::uint8_t> file = testsupport::r2000_file(image);
      std::ostringstream out;
      std::int32_t skipped = -7;
      std::string error;
      EXPECT_EQ(dwg::export_image(file.data(), file.size(), out, skipped, error), 1) << error;
      // Only the model-space copy counts as skipped.
      EXPECT_EQ(skipped, mode == kModelSpace ? 1 : 0);
    }
  }
}

// A damaged object map that leaves nothing to write fails the export
// instead of passing for an empty drawing; what it let through is written.
TEST(DrawingFeatures, NothingWrittenFromADamagedObjectMapIsAFailure) {
  for (const bool with_line : {false, true}) {
    Drawing d;
    if (with_line) d.add(make_line({0, 0, 0}, {1, 0, 0}, kWalls, 1));
    d.graph.drawing_info().object_map_damaged = true;
    // With a damaged map, unread_objects is reported as the skip count once something was written.
    d.graph.drawing_info().unread_objects = 3;
    std::ostringstream out;
    std::int32_t skipped = -7;
    std::string error;
    const std::int32_t written = dwg::write_features(d.graph, out, skipped, error);
    // Nothing written from a damaged map returns -1 with the message and leaves skipped untouched;
    // with the line it returns 1 and reports 3 skips.
    EXPECT_EQ(written, with_line ? 1 : -1);
    EXPECT_EQ(skipped, with_line ? 3 : -7);
    EXPECT_EQ(error, with_line ? ""
                               : "The object map of the drawing is damaged; no feature could be "
                                 "read");
  }
  Drawing empty;
  std::ostringstream out;
  std::int32_t skipped = -7;
  std::string error;
  // An undamaged drawing with nothing in it returns 0 and counts as a success.
  EXPECT_EQ(dwg::write_features(empty.graph, out, skipped, error), 0) << "a sound empty drawing";
}

// A decimal comma in the global locale must not reach the output.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(GeoJsonWriter, NumbersIgnoreTheGlobalLocale) {
  Drawing d;
  cad::Entity e = make_line({0.5f, 0, 0}, {1, 0, 0}, kWalls, 1);
  e.lineweight = 0.35f;
  d.add(std::move(e));
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const WriteRun run = run_writer(d.graph, {0});
  // Restored before the checks, so a failing check cannot leave the comma locale for later tests.
  std::locale::global(previous);
  EXPECT_NE(run.output.find("[[0.5,0],[1,0]]"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"cadLineweight\":0.35,"), std::string::npos) << run.output;
}

// Inserts spend one unit of work for each outcome they make and each 64
// points it reads, in expansion order; once too little is left the rest of
// the entity is not written, nor counted by the writer.
TEST(GeoJsonWriter, InsertWorkRunsOutInExpansionOrder) {
  Drawing d;
  const std::int32_t leaf = d.add_block("Leaf");
  d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 1), leaf);
  d.add_member(make_line({0, 1, 0}, {1, 1, 0}, kLayer0, 2), leaf);
  const std::int32_t pair = d.add_block("Pair");
  d.add_member(make_insert(leaf, {0, 0, 0}, 1, kLayer0, 3), pair);
  d.add_member(make_insert(leaf, {10, 0, 0}, 1, kLayer0, 4), pair);
  // 640 points: 1 + 10 units.
  std::vector<cad::Point3f> vertices;
  for (int i = 0; i < 640; ++i) vertices.push_back({static_cast<float>(i), 0, 0});
  cad::Entity long_line = polyline(d, vertices, false, {}, kLayer0, 7);
  // Gives the polyline bounds at its first vertex, (0,0), the block's base point.
  long_line.bounds.expand(vertices.front());
  d.add_member(std::move(long_line), pair);
  const std::int32_t tag = d.add(make_attrib("Tag", "A", {0, 5, 0}, kLayer0, 6));
  const std::int32_t top = d.add(make_insert(pair, {0, 0, 0}, 1, kWalls, 5));
  d.insert_of(top).attributes = {attribute_ref("Tag", "A", true, tag)};
  // In order: lines 1 and 2 in insert 3, in insert 4, the polyline, the attribute.
  const std::vector<std::string> all = split_lines(run_writer(d.graph, {top}).output);
  // The reference run, with no work limit, writes all six lines in expansion order.
  ASSERT_EQ(all.size(), 6u);
  const struct {
    std::int64_t work;
    std::size_t lines;
  } cases[] = {{0, 0}, {1, 1}, {4, 4}, {14, 4}, {15, 5}, {16, 6}, {17, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.work);
    std::ostringstream out;
    dwg::GeoJsonWriter writer(d.graph, out);
    writer.set_insert_work(c.work);
    writer.write_entity(top, {}, 0, nullptr, false);
    EXPECT_EQ(split_lines(out.str()),
              std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.lines)));
    EXPECT_EQ(writer.features_written(), static_cast<std::int32_t>(c.lines));
    EXPECT_EQ(writer.skipped(), 0);
    // Only budgets under 16 run out before the expansion ends.
    EXPECT_EQ(writer.insert_work_spent(), c.work < 16);
  }
}

// What makes no outcome is not visited: a grid of a block whose members
// draw nothing costs one visit, one of drawn members one per member drawn.
TEST(GeoJsonWriter, VisitsOnlyWhatMakesAnOutcome) {
  const struct {
    bool drawn_line;
    std::int64_t visits;
  } cases[] = {{false, 1}, {true, 1 + 100 * 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawn_line);
    Drawing d;
    const Top top = build_nested_minsert(d, 100, 100);
    cad::Entity hidden = make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 152);
    hidden.visible = false;
    // Block 1 is Grid, the second block build_nested_minsert adds, so the members sit beside the
    // inner grid of Empty.
    d.add_member(std::move(hidden), 1);
    if (c.drawn_line) d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 153), 1);
    std::ostringstream out;
    dwg::GeoJsonWriter writer(d.graph, out);
    writer.write_entity(top[0], {}, 0, nullptr, false);
    // A drawn member writes one line in each of the 100 * 100 outer cells and costs one visit per
    // cell on top of the top-level insert.
    EXPECT_EQ(writer.features_written(), c.drawn_line ? 100 * 100 : 0);
    EXPECT_EQ(writer.entities_visited(), c.visits);
  }
}

// Found by the writer target (a timeout): a grid of inserts whose members
// only skip (an empty text), each insert with a long hidden attribute. An expansion makes
// its insert's members for the first feature it writes, so one that writes
// nothing does not pay for them.
TEST(GeoJsonWriter, InsertMembersAreMadeOnlyForWrittenFeatures) {
  for (const bool drawn_line : {false, true}) {
    SCOPED_TRACE(drawn_line);
    Drawing d;
    const std::int32_t leaf = d.add_block("Leaf");
    d.add_member(make_text(cad::GeometryKind::text, "", {0, 0, 0}, kLayer0, 10, kTypeText), leaf);
    if (drawn_line) d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 11), leaf);
    const std::int32_t grid = d.add_block("Grid");
    cad::Entity inner = make_insert(leaf, {0, 0, 0}, 1, kLayer0, 12);
    // A 4096-byte hidden attribute on each inner insert; index -1 ties it to no entity.
    inner.insert()->attributes = {attribute_ref("Tag", std::string(4096, 'v'), false, -1)};
    d.add_member(std::move(inner), grid);
    cad::Entity outer = make_insert(grid, {0, 0, 0}, 1, kWalls, 13);
    outer.insert()->rows = 20;
    outer.insert()->columns = 20;
    const std::int32_t top = d.add(std::move(outer));
    std::ostringstream out;
    dwg::GeoJsonWriter writer(d.graph, out);
    writer.write_entity(top, {}, 0, nullptr, false);
    EXPECT_EQ(writer.features_written(), drawn_line ? 20 * 20 : 0);
    // Each of the 400 cells skips its empty text, whether or not the line is drawn.
    EXPECT_EQ(writer.skipped(), 20 * 20);
    if (drawn_line) {
      EXPECT_LE(writer.insert_text_bytes(), static_cast<std::int64_t>(out.str().size()));
      // Text built for the 400 inserts exceeds 400 * 4096 bytes but never the output written; when
      // nothing is written, none is built.
      EXPECT_GT(writer.insert_text_bytes(), 20 * 20 * 4096);
    } else {
      EXPECT_EQ(writer.insert_text_bytes(), 0);
    }
  }
}

TEST(GeoJsonWriter, InsertContextReachesNothingOutsideItsExpansion) {
  // After an insert, a top-level entity on layer "0" with colour by block keeps
  // layer "0" and its layer colour.
  Drawing d;
  const std::int32_t block = d.add_block("Door");
  d.add_member(make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 1), block);
  const std::int32_t insert = d.add(make_insert(block, {0, 0, 0}, 1, kWalls, 2));
  cad::Entity loose = make_line({0, 0, 0}, {1, 0, 0}, kLayer0, 3);
  loose.color_index = 0;
  const std::int32_t top = d.add(std::move(loose));
  const std::vector<std::string> lines = split_lines(run_writer(d.graph, {insert, top}).output);
  ASSERT_EQ(lines.size(), 2u);
  // The by-block line after the insert keeps layer "0" and its own colour #FFFFFF, not the Walls
  // colour of the earlier insert.
  EXPECT_EQ(lines[1],
            R"({"layer":"0","geometry":{"type":"LineString","coordinates":[[0,0],[1,0]]},)"
            R"("properties":{"cadLayer":"0","cadEntityId":3,"cadHandle":3,"cadType":"LINE",)"
            R"("cadTypeCode":19,"cadColor":"#FFFFFF","cadLineweight":0,"cadColorIndex":0,)"
            R"("cadLinetypeScale":1,"cadOwnerHandle":0,"cadBlockHeaderHandle":0,)"
            R"("cadInBlock":false}})");
}

}  // namespace
}  // namespace writer_test
