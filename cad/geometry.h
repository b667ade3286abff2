#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cad/ocs_frame.h"
#include "cad/point3f.h"

namespace cad {

// Kind of an entity; always the index of the alternative its EntityGeometry holds.
enum class GeometryKind : std::uint8_t {
  line = 0,
  circle = 1,
  arc = 2,
  polyline = 3,
  lw_polyline = 4,
  spline = 5,
  text = 6,
  mtext = 7,
  dimension = 8,
  hatch = 9,
  insert = 10,
  point = 11,
  ellipse = 12,
  ray = 13,
  xline = 14,
  viewport = 15,
  solid = 16,
  leader = 17,
  tolerance = 18,
  mline = 19,
  multileader = 20,
  face3d = 21,
  shape = 22,
  placeholder = 23,
};

inline constexpr std::size_t kGeometryKindCount = 24;

// Render class of an entity, derived from its kind by the entity dispatcher.
enum class EntityClass : std::uint8_t {
  curve = 0,
  annotation = 1,
  text = 2,
  fill = 3,
  reference = 4,
  construction = 5,
};

// line, ray, xline. A ray or xline keeps base point and base point + direction.
struct LineGeometry {
  Point3f start;
  Point3f end;
};

// circle, ellipse.
struct EllipseGeometry {
  Point3f center;
  float major_radius = 0.0f;
  Point3f normal{0.0f, 0.0f, 1.0f};
  float minor_radius = 0.0f;
  float rotation = 0.0f;
  float start_angle = 0.0f;
  float end_angle = 0.0f;
};

struct ArcGeometry {
  Point3f center;
  float radius = 0.0f;
  float start_angle = 0.0f;
  float end_angle = 0.0f;
  Point3f normal{0.0f, 0.0f, 1.0f};
};

// polyline, lw_polyline: vertices first_point .. first_point + point_count - 1
// of the point pool; bulges[i] belongs to the segment starting at vertex i,
// a missing entry counting as 0. An edge set (the edges of a mesh) holds its
// edges as pairs of vertices instead, each pair a line of its own, without
// bulges, and counts the faces of its mesh that draw nothing: one vertex each.
struct PolylineGeometry {
  std::int32_t first_point = 0;
  std::int32_t point_count = 0;
  bool closed = false;
  bool edges = false;
  std::uint32_t skipped_faces = 0;
  std::vector<float> bulges;
};

struct SplineGeometry {
  std::int32_t degree = 0;
  bool rational = false;
  bool closed = false;
  bool periodic = false;
  std::vector<Point3f> control_points;
  std::vector<Point3f> fit_points;
  std::vector<float> knots;
  std::vector<float> weights;
  Point3f start_tangent;
  Point3f end_tangent;
  float fit_tolerance = 0.0f;
};

// text, mtext, tolerance.
struct TextGeometry {
  Point3f insertion;
  Point3f alignment;
  float height = 0.0f;
  float rotation = 0.0f;
  float width_factor = 1.0f;
  float rect_width = 0.0f;
  float rect_height = 0.0f;
  float oblique = 0.0f;
  std::string text;
  std::string tag;
  bool is_attribute = false;
  std::int32_t text_style_index = 0;  // 0 or less: not set
  std::int32_t horizontal_alignment = 0;
  std::int32_t vertical_alignment = 0;
  std::int32_t generation = 0;
  std::int32_t drawing_direction = 0;
  std::int32_t line_spacing_style = 0;
  float line_spacing_factor = 1.0f;
};

struct DimensionGeometry {
  std::array<Point3f, 6> points{};
  std::string text;
  std::int32_t flags = 0;
  float text_rotation = 0.0f;
  float measurement = 0.0f;
  float horizontal_direction = 0.0f;
  float line_spacing_factor = 0.0f;
  std::int32_t attachment_point = 0;
  std::int32_t line_spacing_style = 0;
  bool flip_arrow1 = false;
  bool flip_arrow2 = false;
  Point3f insert_scale;
  float insert_rotation = 0.0f;
};

// An edge of a hatch boundary path; a clockwise arc keeps its angles in the
// frame mirrored across its major axis.
enum class HatchEdgeKind : std::uint8_t {
  line,                    // x0 y0 x1 y1
  arc,                     // centre x y, radius, start, end angle
  clockwise_arc,           // the same
  elliptic_arc,            // centre x y, major axis x y, ratio, start, end
  clockwise_elliptic_arc,  // the same
};

// One hatch boundary path as read, made into a closed ring (without a
// repeated closing point) when it is written. An edge path holds one kind per
// edge and the edges' values in order; a polyline path holds no edges and per
// vertex its x, y and, with bulges, its bulge.
struct HatchLoop {
  std::vector<HatchEdgeKind> edges;
  std::vector<double> values;
  bool polyline = false;
  bool bulges = false;
  bool polyline_closed = false;
  bool closed = false;
  std::uint32_t ring_points = 0;  // of the ring it makes
};

struct HatchGeometry {
  std::string pattern_name;
  float pattern_scale = 1.0f;
  float pattern_angle = 0.0f;
  bool solid_fill = false;
  bool is_gradient = false;
  float gradient_angle = 0.0f;
  float gradient_shift = 0.0f;
  bool gradient_single_color = false;
  float gradient_tint = 0.0f;
  std::vector<std::uint32_t> gradient_colors;  // bytes R, G, B, A
  std::string gradient_name;
  std::vector<HatchLoop> loops;
  // With use_ocs, the paths are in the object coordinates of `frame`.
  bool use_ocs = false;
  OcsFrame frame;
};

struct AttributeRef {
  std::string tag;
  std::string value;
  Point3f insertion;
  bool visible = false;
  std::uint64_t handle = 0;
  std::int64_t entity_index = 0;
};

// insert (also MINSERT grids); there is no Z scale.
struct InsertGeometry {
  std::vector<AttributeRef> attributes;
  std::int32_t block_index = -1;
  Point3f insertion;
  float scale_x = 0.0f;
  float scale_y = 0.0f;
  float rotation = 0.0f;
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  float column_spacing = 0.0f;
  float row_spacing = 0.0f;
};

struct PointGeometry {
  Point3f position;
};

struct ViewportGeometry {
  Point3f center;
  float width = 0.0f;
  float height = 0.0f;
  std::int32_t status = 0;
  Point3f view_target;
  float view_height = 0.0f;
  float view_width = 0.0f;
  float twist_angle = 0.0f;
  float scale = 0.0f;
  bool present = false;
};

struct SolidGeometry {
  std::array<Point3f, 4> corners{};
  std::int32_t corner_count = 3;
};

struct FaceGeometry {
  std::array<Point3f, 4> corners{};
  std::uint8_t edge_flags = 0;  // invisible-edge bits, 0..15
};

// A shape of a shape file: its number in the file, placed and scaled.
struct ShapeGeometry {
  Point3f insertion;
  float size = 0.0f;
  float rotation = 0.0f;
  float width_factor = 1.0f;
  float oblique = 0.0f;
  std::int32_t shape_number = 0;
};

// An entity whose geometry is not kept: of a type no decoder converts, or
// one its decoder rejected. It stays so that each place it is drawn counts
// it as skipped.
struct PlaceholderGeometry {};

// Vertices first_point .. first_point + point_count - 1 of the point pool.
struct LeaderGeometry {
  std::int32_t first_point = 0;
  std::int32_t point_count = 0;
  std::uint8_t path_flag_b = 0;
  std::uint8_t path_flag_a = 0;
  Point3f x_direction;
  float reserved = 0.0f;
};

struct MLineGeometry {
  std::int32_t first_point = 0;
  std::int32_t point_count = 0;
  std::int32_t line_count = 0;
  std::vector<float> line_offsets;
  std::vector<std::int32_t> line_colors;
  float half_vertex_count = 0.0f;
  float scale = 0.0f;
  bool closed = false;
};

struct MultiLeaderGeometry {
  Point3f base_point;
  Point3f text_location;
  Point3f text_direction;
  std::string text;
  float text_height = 0.0f;
  float reserved_a = 0.0f;
  std::uint16_t reserved_b = 0;
  std::int32_t reserved_c = 0;
  std::int32_t text_style_index = 0;
  std::int32_t first_point = 0;
  std::int32_t point_count = 0;
  std::int32_t leader_count = 0;
  std::vector<std::int32_t> leader_point_counts;
};

// A payload record kept on the heap, so that the large records do not size
// the geometry of every entity. Copies copy the record; a moved-from box
// holds none.
template <typename Record>
class HeapPayload {
 public:
  HeapPayload() : record_(std::make_unique<Record>()) {}
  // Implicit: a record converts to its box.
  HeapPayload(Record record) : record_(std::make_unique<Record>(std::move(record))) {}
  HeapPayload(const HeapPayload& other)
      : record_(other.record_ ? std::make_unique<Record>(*other.record_) : nullptr) {}
  HeapPayload& operator=(const HeapPayload& other) {
    if (this != &other) *this = HeapPayload(other);
    return *this;
  }
  HeapPayload(HeapPayload&&) noexcept = default;
  HeapPayload& operator=(HeapPayload&&) noexcept = default;

  Record* get() { return record_.get(); }
  const Record* get() const { return record_.get(); }

 private:
  std::unique_ptr<Record> record_;
};

// One alternative per GeometryKind, in kind order; kinds that share a record
// are still distinct alternatives. Records larger than an ellipse are held
// on the heap, so that the geometry of every entity is no larger than its
// own. Set it with Entity::set_geometry.
using EntityGeometry = std::variant<LineGeometry,                      // line
                                    EllipseGeometry,                   // circle
                                    ArcGeometry,                       // arc
                                    PolylineGeometry,                  // polyline
                                    PolylineGeometry,                  // lw_polyline
                                    HeapPayload<SplineGeometry>,       // spline
                                    HeapPayload<TextGeometry>,         // text
                                    HeapPayload<TextGeometry>,         // mtext
                                    HeapPayload<DimensionGeometry>,    // dimension
                                    HeapPayload<HatchGeometry>,        // hatch
                                    HeapPayload<InsertGeometry>,       // insert
                                    PointGeometry,                     // point
                                    EllipseGeometry,                   // ellipse
                                    LineGeometry,                      // ray
                                    LineGeometry,                      // xline
                                    HeapPayload<ViewportGeometry>,     // viewport
                                    HeapPayload<SolidGeometry>,        // solid
                                    LeaderGeometry,                    // leader
                                    HeapPayload<TextGeometry>,         // tolerance
                                    HeapPayload<MLineGeometry>,        // mline
                                    HeapPayload<MultiLeaderGeometry>,  // multileader
                                    HeapPayload<FaceGeometry>,         // face3d
                                    ShapeGeometry,                     // shape
                                    PlaceholderGeometry>;              // placeholder

static_assert(std::variant_size_v<EntityGeometry> == kGeometryKindCount);

// The record an alternative holds, itself or in a HeapPayload.
template <typename Stored>
struct StoredRecord {
  using type = Stored;
  static Stored* get(Stored* stored) { return stored; }
  static const Stored* get(const Stored* stored) { return stored; }
};

template <typename Record>
struct StoredRecord<HeapPayload<Record>> {
  using type = Record;
  static Record* get(HeapPayload<Record>* stored) { return stored ? stored->get() : nullptr; }
  static const Record* get(const HeapPayload<Record>* stored) {
    return stored ? stored->get() : nullptr;
  }
};

template <GeometryKind K>
using StoredPayload = std::variant_alternative_t<static_cast<std::size_t>(K), EntityGeometry>;

// The payload record of a kind.
template <GeometryKind K>
using GeometryPayload = typename StoredRecord<StoredPayload<K>>::type;

}  // namespace cad
