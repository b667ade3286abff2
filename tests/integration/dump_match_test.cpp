// The features of the sample drawings against the authoring program's own
// property dumps (NAME.txt beside NAME.dwg).
#include <gtest/gtest.h>
#include <morlix_dwg.h>

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/samples.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A number as the dump prints it, with the half-unit of its last digit.
struct DumpNumber {
  double value = 0.0;
  // Half a unit of the last printed digit, so a value printed as 1.25 may lie anywhere within
  // 0.005 of it.
  double tolerance = 0.0;
};

// std::stod reads the whole text, and the digits after the point are counted only in the mantissa,
// before any e or E. "1.25e3" gives 2 decimals and exponent 3, so the tolerance is 0.5 * 10^1 = 5.
// "42" gives 0.5. Text that is not a number makes std::stod throw.
DumpNumber parse_number(const std::string& text) {
  DumpNumber n;
  n.value = std::stod(text);
  // With no exponent this is npos, and substr(0, npos) then takes the whole text as the mantissa.
  const std::size_t mantissa_end = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, mantissa_end);
  const std::size_t point = mantissa.find('.');
  const int decimals =
      point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  const int exponent =
      mantissa_end == std::string::npos ? 0 : std::stoi(text.substr(mantissa_end + 1));
  n.tolerance = 0.5 * std::pow(10.0, exponent - decimals);
  return n;
}

// The "; Name (RO) = value" lines of one dump.
class Dump {
 public:
  // Keeps only lines that start with a semicolon and three spaces and contain " = ". The name runs
  // from column 4 up to " = ", with any " (RO)" marker cut off. A name seen twice keeps its last
  // value. A file that cannot be opened leaves the map empty.
  explicit Dump(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      // Dumps with CRLF line ends would otherwise keep a trailing '\r' in every value.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t eq = line.find(" = ");
      // rfind with position 0 is a starts-with test.
      if (line.rfind(";   ", 0) != 0 || eq == std::string::npos) continue;
      std::string name = line.substr(4, eq - 4);
      const std::size_t ro = name.find(" (RO)");
      if (ro != std::string::npos) name.erase(ro);
      values_[name] = line.substr(eq + 3);
    }
  }

  bool has(const std::string& name) const { return values_.count(name) != 0; }

  std::string text(const std::string& name) const {
    // at() throws std::out_of_range for a name the dump lacks. The tests check has() only for
    // Handle and Layer before reading them.
    std::string value = values_.at(name);
    // Strips one pair of enclosing double quotes. Shorter or unquoted values are returned as they
    // stand.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }

  DumpNumber number(const std::string& name) const { return parse_number(text(name)); }

  // "(x y z)".
  std::vector<DumpNumber> point(const std::string& name) const {
    std::string value = text(name);
    // A non-fatal check: the failure is recorded and the value is still split below.
    EXPECT_TRUE(value.size() > 2 && value.front() == '(' && value.back() == ')') << name;
    // The text inside the parentheses is split on whitespace, and each token is parsed with its
    // own tolerance.
    std::istringstream in(value.substr(1, value.size() - 2));
    std::vector<DumpNumber> coords;
    std::string token;
    while (in >> token) coords.push_back(parse_number(token));
    return coords;
  }

  // "(a b c ... )": the printed numbers, without the trailing "...".
  std::vector<DumpNumber> numbers(const std::string& name) const {
    std::string value = text(name);
    // Unlike point(), this does not check for the parentheses. Tokens stop at the first "...",
    // which marks a list the dump cut short.
    std::istringstream in(value.substr(1, value.size() - 2));
    std::vector<DumpNumber> numbers;
    std::string token;
    while (in >> token && token != "...") numbers.push_back(parse_number(token));
    return numbers;
  }

  // The dump prints handles in hexadecimal, so "2A" becomes 42.
  std::uint64_t handle() const { return std::stoull(text("Handle"), nullptr, 16); }

 private:
  std::map<std::string, std::string> values_;
};

// Every feature line of one conversion; empty with `error` set on failure.
struct Conversion {
  std::vector<json> features;
  std::string error;
};

Conversion convert(const fs::path& dwg) {
  Conversion result;
  // The process id, the version folder and the drawing stem go into the name, so parallel runs and
  // the same drawing name in different folders do not share a temporary file.
  const fs::path out = fs::temp_directory_path() / ("dump_match_" + std::to_string(::getpid()) +
                                                    "_" + dwg.parent_path().filename().string() +
                                                    "_" + dwg.stem().string() + ".jsonl");
  // Zero-filled, so the text is terminated even if the export writes no message.
  char error[512] = {};
  std::int32_t skipped = 0;
  // Returns the number of features written, or a negative value on failure.
  const std::int32_t written =
      morlix_dwg_export(dwg.c_str(), out.c_str(), &skipped, error, sizeof error);
  // On failure the feature list stays empty and only the message is kept.
  if (written < 0) {
    result.error = error;
    return result;
  }
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) result.features.push_back(json::parse(line));
  in.close();
  // The stream is closed first so the file can be removed while the features stay in memory.
  fs::remove(out);
  // The line count must agree with the count the export reported.
  EXPECT_EQ(result.features.size(), static_cast<std::size_t>(written)) << dwg;
  return result;
}

// Linear search that returns the first feature whose properties.cadHandle equals the handle, or
// nullptr when none does.
const json* feature_with_handle(const Conversion& conversion, std::uint64_t handle) {
  for (const json& feature : conversion.features) {
    if (feature["properties"]["cadHandle"].get<std::uint64_t>() == handle) return &feature;
  }
  return nullptr;
}

// A written position against the dump's x and y.
void expect_position(const json& position, const std::vector<DumpNumber>& dump,
                     const std::string& what) {
  // An ASSERT here returns only from this helper, and the calling test goes on.
  ASSERT_GE(dump.size(), 2u) << what;
  ASSERT_EQ(position.size(), 2u) << what;
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const double written = position[axis].get<double>();
    // Extra slack of one part in a million, with a floor of 1. For a value of 1000 this adds 0.001
    // to the printed tolerance, and for 0.2 it adds 1e-6.
    const double slack = 1e-6 * std::max(1.0, std::fabs(dump[axis].value));
    EXPECT_NEAR(written, dump[axis].value, dump[axis].tolerance + slack)
        << what << " axis " << axis;
  }
}

// The same tolerance rule as expect_position, for a single number.
void expect_near_dump(double written, const DumpNumber& dump, const std::string& what) {
  const double slack = 1e-6 * std::max(1.0, std::fabs(dump.value));
  EXPECT_NEAR(written, dump.value, dump.tolerance + slack) << what;
}

void check_line(const json& geometry, const Dump& dump) {
  // A line is written as a two-point LineString, start then end, compared in x and y only.
  ASSERT_EQ(geometry["type"], "LineString");
  const json& coords = geometry["coordinates"];
  ASSERT_EQ(coords.size(), 2u);
  expect_position(coords[0], dump.point("StartPoint"), "start point");
  expect_position(coords[1], dump.point("EndPoint"), "end point");
}

void check_circle(const json& geometry, const Dump& dump) {
  // A circle is written as a closed ring of 72 chords: 73 points, the last repeating the first.
  ASSERT_EQ(geometry["type"], "Polygon");
  ASSERT_EQ(geometry["coordinates"].size(), 1u);
  const json& ring = geometry["coordinates"][0];
  ASSERT_EQ(ring.size(), 73u);
  // Points 0 and 36 lie at angles 0 and π.
  const double x0 = ring[0][0].get<double>();
  const double x36 = ring[36][0].get<double>();
  const double y0 = ring[0][1].get<double>();
  const double y36 = ring[36][1].get<double>();
  const std::vector<DumpNumber> center = dump.point("Center");
  ASSERT_GE(center.size(), 2u);
  // With centre (10, 5) and radius 2, x0 = 12 and x36 = 8, giving a centre x of (12 + 8) / 2 = 10
  // and a radius of (12 - 8) / 2 = 2.
  expect_near_dump((x0 + x36) / 2, center[0], "centre x");
  expect_near_dump((y0 + y36) / 2, center[1], "centre y");
  expect_near_dump((x0 - x36) / 2, dump.number("Radius"), "radius");
  EXPECT_EQ(ring[72], ring[0]) << "the ring is closed";
}

void check_arc(const json& geometry, const Dump& dump) {
  // Only the end points of an arc are matched. The points between them are tessellation and are
  // required only to exist.
  ASSERT_EQ(geometry["type"], "LineString");
  const json& coords = geometry["coordinates"];
  ASSERT_GE(coords.size(), 3u);
  expect_position(coords.front(), dump.point("StartPoint"), "start point");
  expect_position(coords.back(), dump.point("EndPoint"), "end point");
}

void check_point(const json& geometry, const Dump& dump) {
  ASSERT_EQ(geometry["type"], "Point");
  expect_position(geometry["coordinates"], dump.point("Coordinates"), "position");
}

// Ties a sample drawing name to the check for the geometry of its feature.
struct Sample {
  const char* name;
  void (*check)(const json& geometry, const Dump& dump);
};

// Declared ahead so kSamples can name the polyline checks that are defined further down.
void check_open_polyline(const json& geometry, const Dump& dump);
void check_polygon(const json& geometry, const Dump& dump);
void check_donut(const json& geometry, const Dump& dump);

// The names are file stems and are matched exactly, so the lower-case "circle" must match the
// file's own spelling.
constexpr Sample kSamples[] = {
    {"Line", check_line},   {"circle", check_circle},          {"Arc", check_arc},
    {"Point", check_point}, {"Polyline", check_open_polyline}, {"Polygon", check_polygon},
    {"Donut", check_donut}};

constexpr const char* kVersionFolders[] = {"r14", "2000", "2004", "2007", "2010", "2013", "2018"};

// A drawing and its dump.
struct DumpedDrawing {
  fs::path dwg;
  fs::path txt;
};

// The drawings named `name` that have a dump, over all version folders.
std::vector<DumpedDrawing> dumped_drawings(const char* name) {
  std::vector<DumpedDrawing> drawings;
  for (const char* folder : kVersionFolders) {
    const fs::path dir = testsupport::samples_dir() / folder;
    DumpedDrawing drawing{dir / (std::string(name) + ".dwg"), dir / (std::string(name) + ".txt")};
    // A drawing counts only when both the .dwg and its .txt dump exist. A missing folder simply
    // contributes nothing.
    if (fs::exists(drawing.dwg) && fs::exists(drawing.txt)) drawings.push_back(drawing);
  }
  return drawings;
}

TEST(DumpMatch, FeaturesHaveTheDumpedCoordinatesAndLayer) {
  REQUIRE_SAMPLES();
  int checked = 0;
  for (const Sample& sample : kSamples) {
    for (const DumpedDrawing& drawing : dumped_drawings(sample.name)) {
      SCOPED_TRACE(drawing.dwg.string());
      const Conversion conversion = convert(drawing.dwg);
      ASSERT_TRUE(conversion.error.empty()) << conversion.error;
      const Dump dump(drawing.txt);
      // Required before text() and handle() read these names, since a missing name would throw.
      ASSERT_TRUE(dump.has("Handle") && dump.has("Layer"));
      const json* feature = feature_with_handle(conversion, dump.handle());
      ASSERT_NE(feature, nullptr) << "no feature with handle " << dump.text("Handle");
      // The layer appears both as a top-level member and inside the properties, and both must
      // match the dump.
      EXPECT_EQ((*feature)["layer"], dump.text("Layer"));
      EXPECT_EQ((*feature)["properties"]["cadLayer"], dump.text("Layer"));
      sample.check((*feature)["geometry"], dump);
      ++checked;
    }
  }
  // A lower bound, so losing sample files or a folder fails the test instead of checking nothing.
  EXPECT_GE(checked, 7) << "the 2000 folder alone holds seven dumped drawings";
}

// The writer draws no ellipses, rays or construction lines: their decoded
// entities are checked against the dumps in the drawing model.

void expect_point_near_dump(const cad::Point3f& decoded, const std::vector<DumpNumber>& dump,
                            const std::string& what) {
  // Dumped points here carry x, y and z, and all three are compared.
  ASSERT_EQ(dump.size(), 3u) << what;
  expect_near_dump(decoded.x, dump[0], what + " x");
  expect_near_dump(decoded.y, dump[1], what + " y");
  expect_near_dump(decoded.z, dump[2], what + " z");
}

void check_ellipse_entity(const cad::Entity& entity, const Dump& dump, const cad::SceneGraph&) {
  // Ellipse geometry is read through the circle() accessor.
  ASSERT_EQ(entity.kind, cad::GeometryKind::ellipse);
  const cad::EllipseGeometry& ellipse = *entity.circle();
  expect_point_near_dump(ellipse.center, dump.point("Center"), "centre");
  expect_point_near_dump(ellipse.normal, dump.point("Extrusion"), "normal");
  expect_near_dump(ellipse.major_radius, dump.number("MajorRadius"), "major radius");
  expect_near_dump(ellipse.minor_radius, dump.number("MinorRadius"), "minor radius");
  expect_near_dump(ellipse.start_angle, dump.number("StartParameter"), "start parameter");
  expect_near_dump(ellipse.end_angle, dump.number("EndParameter"), "end parameter");
  const std::vector<DumpNumber> axis = dump.point("MajorAxis");
  // The rotation is the angle of the dumped major axis, so an axis of (0 1 0) gives π/2. It uses a
  // fixed tolerance instead of the printed digits.
  EXPECT_NEAR(ellipse.rotation, std::atan2(axis[1].value, axis[0].value), 1e-4) << "rotation";
}

// One check for both rays and construction lines: the line's start and end hold the dumped base
// point and second point.
template <cad::GeometryKind Kind>
void check_infinite_line_entity(const cad::Entity& entity, const Dump& dump,
                                const cad::SceneGraph&) {
  ASSERT_EQ(entity.kind, Kind);
  expect_point_near_dump(entity.line()->start, dump.point("BasePoint"), "base point");
  expect_point_near_dump(entity.line()->end, dump.point("SecondPoint"), "second point");
}

// Unlike Sample, the check also gets the scene graph, because some geometry keeps its points in
// the graph's shared pool.
struct ModelSample {
  const char* name;
  void (*check)(const cad::Entity& entity, const Dump& dump, const cad::SceneGraph& graph);
};

void check_spline_entity(const cad::Entity& entity, const Dump& dump, const cad::SceneGraph&);
void check_mline_entity(const cad::Entity& entity, const Dump& dump, const cad::SceneGraph& graph);
void check_polyline_3d_entity(const cad::Entity& entity, const Dump& dump,
                              const cad::SceneGraph& graph);

constexpr ModelSample kModelSamples[] = {
    {"Ellipse", check_ellipse_entity},
    {"RAY", check_infinite_line_entity<cad::GeometryKind::ray>},
    {"ConstructionLine", check_infinite_line_entity<cad::GeometryKind::xline>},
    {"Spline", check_spline_entity},
    {"Multiline", check_mline_entity},
    {"PolyLine3D", check_polyline_3d_entity}};

// Parses with DwgParser straight into a scene graph instead of exporting, because these entity
// kinds are not written as features.
TEST(DumpMatch, UndrawnEntitiesHaveTheDumpedGeometryAndStyle) {
  REQUIRE_SAMPLES();
  int checked = 0;
  for (const ModelSample& sample : kModelSamples) {
    for (const DumpedDrawing& drawing : dumped_drawings(sample.name)) {
      SCOPED_TRACE(drawing.dwg.string());
      cad::SceneGraph graph;
      dwg::DwgParser parser;
      const dwg::DwgStatus status = parser.load_file(drawing.dwg.string(), graph);
      ASSERT_EQ(status.code, 0) << status.message;
      const Dump dump(drawing.txt);
      const cad::Entity* found = nullptr;
      // There is no break, so if handles repeat the last matching entity is the one checked.
      for (const cad::Entity& entity : graph.entities()) {
        if (entity.handle == dump.handle()) found = &entity;
      }
      ASSERT_NE(found, nullptr) << "no entity with handle " << dump.text("Handle");
      expect_near_dump(found->linetype_scale, dump.number("LinetypeScale"), "linetype scale");
      // The entity counts as visible exactly when the dump prints -1. Any other text means it is
      // not visible.
      EXPECT_EQ(found->visible, dump.text("Visible") == "-1");
      // A negative layer index means the layer is unresolved, so it is rejected before it indexes
      // the layer table.
      ASSERT_GE(found->layer, 0);
      EXPECT_EQ(graph.layers().at(static_cast<std::size_t>(found->layer)).name, dump.text("Layer"));
      sample.check(*found, dump, graph);
      ++checked;
    }
  }
  EXPECT_GE(checked, 6) << "the 2000 folder alone holds six such drawings";
}

// Lightweight polylines: the printed vertices begin the written positions
// (bulged segments add points between them), and the length or area over
// all of them matches the dump.

json polyline_positions(const json& geometry, const Dump& dump) {
  // A dump with Closed = -1 expects a Polygon. Anything else expects a LineString.
  EXPECT_EQ(geometry["type"], dump.text("Closed") == "-1" ? "Polygon" : "LineString");
  // For a Polygon the outer ring is taken, so both shapes give a flat list of positions.
  return geometry["type"] == "Polygon" ? geometry["coordinates"][0] : geometry["coordinates"];
}

// The dump prints vertices as flat x y pairs. Positions are walked in order, and the next printed
// vertex is consumed when a position lies within its tolerance plus 1e-5. Points added by bulges
// match nothing and are passed over. With vertices (0,0) and (10,0) and positions (0,0) (5,-2)
// (10,0), next goes 0, 2, 2, 4.
void expect_leading_vertices(const json& positions, const Dump& dump) {
  const std::vector<DumpNumber> coords = dump.numbers("Coordinates");
  // Every printed vertex needs at least one position.
  ASSERT_GE(positions.size(), coords.size() / 2);
  std::size_t next = 0;
  for (const json& position : positions) {
    // Stops once every complete pair has been matched. An odd trailing number is never compared.
    if (next + 1 >= coords.size()) break;
    const std::vector<DumpNumber> vertex{coords[next], coords[next + 1]};
    const double dx = position[0].get<double>() - vertex[0].value;
    const double dy = position[1].get<double>() - vertex[1].value;
    if (std::fabs(dx) <= vertex[0].tolerance + 1e-5 &&
        std::fabs(dy) <= vertex[1].tolerance + 1e-5) {
      next += 2;
    }
  }
  // Passes only when every printed pair was found in order. The reported index is the first vertex
  // that was not found.
  EXPECT_GE(next + 1, coords.size()) << "printed vertex " << next / 2 << " is not in order";
}

// Sums the straight 2D segments. A closed ring repeats its first point at the end, so the closing
// side is included.
double path_length(const json& positions) {
  double length = 0.0;
  for (std::size_t i = 1; i < positions.size(); ++i) {
    length += std::hypot(positions[i][0].get<double>() - positions[i - 1][0].get<double>(),
                         positions[i][1].get<double>() - positions[i - 1][1].get<double>());
  }
  return length;
}

// Shoelace formula. The ring is closed, so the pairs cover every side. The absolute value makes
// the winding direction irrelevant. The unit square (0,0) (1,0) (1,1) (0,1) (0,0) gives terms 0,
// 1, 1, 0, so twice is 2 and the area is 1.
double ring_area(const json& ring) {
  double twice = 0.0;
  for (std::size_t i = 1; i < ring.size(); ++i) {
    twice += ring[i - 1][0].get<double>() * ring[i][1].get<double>() -
             ring[i][0].get<double>() * ring[i - 1][1].get<double>();
  }
  return std::fabs(twice) / 2;
}

void check_open_polyline(const json& geometry, const Dump& dump) {
  const json positions = polyline_positions(geometry, dump);
  expect_leading_vertices(positions, dump);
  expect_near_dump(path_length(positions), dump.number("Length"), "length");
}

void check_polygon(const json& geometry, const Dump& dump) {
  const json ring = polyline_positions(geometry, dump);
  expect_leading_vertices(ring, dump);
  expect_near_dump(path_length(ring), dump.number("Length"), "perimeter");
  expect_near_dump(ring_area(ring), dump.number("Area"), "area");
}

// A donut: two vertices joined by half circles. The tessellated ring is
// inscribed in them: 72 chords per turn keep the length to 0.03 % and the
// area to 0.13 % below the dump's.
void check_donut(const json& geometry, const Dump& dump) {
  const json ring = polyline_positions(geometry, dump);
  expect_leading_vertices(ring, dump);
  EXPECT_GT(ring.size(), 10u) << "the half circles are tessellated";
  // The relative bounds of 0.1 % for length and 0.2 % for area cover the chord shortfall stated
  // above.
  EXPECT_NEAR(path_length(ring), dump.number("Length").value, 1e-3 * dump.number("Length").value);
  EXPECT_NEAR(ring_area(ring), dump.number("Area").value, 2e-3 * dump.number("Area").value);
}

// Splines, multilines and 3D polylines in the drawing model (kModelSamples).

void expect_leading_points(const std::vector<cad::Point3f>& points, const Dump& dump,
                           const std::string& name) {
  // Points are printed as flat x y z triples. Only the printed triples are checked, so a list cut
  // short with "..." checks its leading points.
  const std::vector<DumpNumber> coords = dump.numbers(name);
  ASSERT_GE(points.size() * 3, coords.size()) << name;
  // i + 2 < size skips a trailing partial triple.
  for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
    expect_point_near_dump(points[i / 3], {coords[i], coords[i + 1], coords[i + 2]},
                           name + " " + std::to_string(i / 3));
  }
}

// Copies count points from the graph's shared point pool, starting at index first, taken from the
// entity's geometry.
std::vector<cad::Point3f> pool_range(const cad::SceneGraph& graph, std::int32_t first,
                                     std::int32_t count) {
  const auto begin = graph.points().begin() + first;
  return {begin, begin + count};
}

void check_spline_entity(const cad::Entity& entity, const Dump& dump, const cad::SceneGraph&) {
  ASSERT_EQ(entity.kind, cad::GeometryKind::spline);
  // The geometry variant holds splines at alternative 5. std::get throws std::bad_variant_access
  // if it holds another alternative, which is why the kind is asserted first.
  const cad::SplineGeometry& spline = *std::get<5>(entity.geometry).get();
  EXPECT_EQ(spline.degree, std::stoi(dump.text("Degree")));
  // The drawing keeps the spline by its fit points; the control points the
  // dump prints are computed from them.
  EXPECT_EQ(spline.fit_points.size(), std::stoul(dump.text("NumberOfFitPoints")));
  expect_leading_points(spline.fit_points, dump, "FitPoints");
  expect_near_dump(spline.fit_tolerance, dump.number("FitTolerance"), "fit tolerance");
}

void check_mline_entity(const cad::Entity& entity, const Dump& dump, const cad::SceneGraph& graph) {
  ASSERT_EQ(entity.kind, cad::GeometryKind::mline);
  // Multilines are alternative 19 of the geometry variant, with their vertices kept in the shared
  // point pool.
  const cad::MLineGeometry& mline = *std::get<19>(entity.geometry).get();
  expect_leading_points(pool_range(graph, mline.first_point, mline.point_count), dump,
                        "Coordinates");
  expect_near_dump(mline.scale, dump.number("MLineScale"), "scale");
}

void check_polyline_3d_entity(const cad::Entity& entity, const Dump& dump,
                              const cad::SceneGraph& graph) {
  ASSERT_EQ(entity.kind, cad::GeometryKind::polyline);
  const cad::PolylineGeometry& polyline = *entity.polyline();
  EXPECT_EQ(polyline.closed, dump.text("Closed") == "-1");
  const std::vector<cad::Point3f> points =
      pool_range(graph, polyline.first_point, polyline.point_count);
  expect_leading_points(points, dump, "Coordinates");
  double length = 0.0;
  // The 3D length over consecutive pool points, allowed one part in ten thousand of the dumped
  // length.
  for (std::size_t i = 1; i < points.size(); ++i) {
    length += std::sqrt(std::pow(points[i].x - points[i - 1].x, 2) +
                        std::pow(points[i].y - points[i - 1].y, 2) +
                        std::pow(points[i].z - points[i - 1].z, 2));
  }
  EXPECT_NEAR(length, dump.number("Length").value, 1e-4 * dump.number("Length").value);
}

// Texts: a point at the insertion with the string, height and rotation.
void check_text_feature(const json& feature, const Dump& dump) {
  ASSERT_EQ(feature["geometry"]["type"], "Point");
  // Text is written as a Point feature at the insertion point, compared in x and y.
  expect_position(feature["geometry"]["coordinates"], dump.point("InsertionPoint"), "insertion");
  const json& properties = feature["properties"];
  EXPECT_EQ(properties["cadText"], dump.text("TextString"));
  expect_near_dump(properties["cadTextHeight"].get<double>(), dump.number("Height"), "height");
  expect_near_dump(properties["cadTextRotation"].get<double>(), dump.number("Rotation"),
                   "rotation");
}

TEST(DumpMatch, TextsHaveTheDumpedPlacementAndString) {
  REQUIRE_SAMPLES();
  int checked = 0;
  for (const DumpedDrawing& drawing : dumped_drawings("Text")) {
    SCOPED_TRACE(drawing.dwg.string());
    const Conversion conversion = convert(drawing.dwg);
    ASSERT_TRUE(conversion.error.empty()) << conversion.error;
    const Dump dump(drawing.txt);
    const json* feature = feature_with_handle(conversion, dump.handle());
    ASSERT_NE(feature, nullptr) << "no feature with handle " << dump.text("Handle");
    EXPECT_EQ((*feature)["layer"], dump.text("Layer"));
    check_text_feature(*feature, dump);
    ++checked;
  }
  // A lower bound on how many text drawings were checked, so missing samples fail the test.
  EXPECT_GE(checked, 5) << "every converting version folder holds a dumped text";
}

}  // namespace

namespace {

// Every dumped drawing of every version folder.
std::vector<DumpedDrawing> all_dumped_drawings() {
  std::vector<DumpedDrawing> drawings;
  for (const char* folder : kVersionFolders) {
    const fs::path dir = testsupport::samples_dir() / folder;
    // A version folder missing from the samples is skipped.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      fs::path txt = entry.path();
      if (txt.extension() != ".txt") continue;
      // replace_extension runs on a copy, so txt keeps its own path.
      fs::path dwg = fs::path(txt).replace_extension(".dwg");
      if (fs::exists(dwg)) drawings.push_back({std::move(dwg), std::move(txt)});
    }
  }
  return drawings;
}

// The sample drawings hold one model-space entity, the dumped one: nothing
// of their blocks or layouts reaches the top level, and an insert's
// features carry its handle.
TEST(DumpMatch, OnlyTheDumpedEntityIsWrittenAtTheTopLevel) {
  REQUIRE_SAMPLES();
  for (const DumpedDrawing& drawing : all_dumped_drawings()) {
    SCOPED_TRACE(drawing.dwg.string());
    const Conversion conversion = convert(drawing.dwg);
    ASSERT_TRUE(conversion.error.empty()) << conversion.error;
    const Dump dump(drawing.txt);
    for (const json& feature : conversion.features) {
      const json& properties = feature.at("properties");
      // Features from an insert carry the insert's handle in cadInsertHandle. All other features
      // carry their own in cadHandle.
      const char* key = properties.contains("cadInsertHandle") ? "cadInsertHandle" : "cadHandle";
      EXPECT_EQ(properties.at(key).get<std::uint64_t>(), dump.handle());
    }
  }
}

}  // namespace
