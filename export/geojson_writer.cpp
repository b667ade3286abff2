#include "export/geojson_writer.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "export/block_members.h"
#include "export/coordinate_format.h"
#include "export/feature_properties.h"
#include "export/insert_placement.h"
#include "export/json_quote.h"
#include "export/saturating_count.h"
#include "export/tessellation.h"

namespace dwg {

namespace {

constexpr std::int32_t kMaxInsertDepth = 16;
constexpr std::int32_t kMaxGridCells = 1000;
// Grid cells along one expansion path, nested grids multiplied: the largest
// single grid.
constexpr std::int64_t kMaxPathCells = std::int64_t{kMaxGridCells} * kMaxGridCells;

std::size_t minimum_points(std::string_view type) {
  return type == "Point" ? 1 : 2;
}

// An outline is a Polygon when its ring as written has at least three
// different positions, so at least four with the closing one; a LineString
// of its positions when they are two; nothing when one.
std::string_view outline_type(std::span<const cad::Point3f> points,
                              const AffineTransform& transform) {
  switch (distinct_positions(points, transform)) {
    case 0:
    case 1:
      return {};
    case 2:
      return "LineString";
    default:
      return "Polygon";
  }
}

// Puts a block and its grid cells on the expansion path, and takes them off
// however the expansion ends.
class ExpansionGuard {
 public:
  ExpansionGuard(std::unordered_set<std::int32_t>& expanding, std::int64_t& path_cells,
                 std::int32_t block, std::int64_t cells)
      : expanding_(expanding), path_cells_(path_cells), saved_cells_(path_cells), block_(block) {
    expanding_.insert(block_);
    path_cells_ *= cells;
  }
  ~ExpansionGuard() {
    expanding_.erase(block_);
    path_cells_ = saved_cells_;
  }
  ExpansionGuard(const ExpansionGuard&) = delete;
  ExpansionGuard& operator=(const ExpansionGuard&) = delete;

 private:
  std::unordered_set<std::int32_t>& expanding_;
  std::int64_t& path_cells_;
  std::int64_t saved_cells_;
  std::int32_t block_;
};

// An insert writes the attributes that are visible, hold a value and name an
// entity below the entity count.
bool written_attribute(const cad::AttributeRef& attribute, std::int64_t entity_count) {
  return attribute.visible && !attribute.value.empty() && attribute.entity_index < entity_count;
}

std::int32_t clamped_count(std::int64_t count) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
}

// The polyline's vertices, or none when they do not lie in the point pool.
std::optional<std::span<const cad::Point3f>> pool_vertices(const cad::PolylineGeometry& polyline,
                                                           std::span<const cad::Point3f> pool) {
  const std::int64_t first = polyline.first_point;
  const std::int64_t count = polyline.point_count;
  if (first < 0 || count < 0 || first + count > static_cast<std::int64_t>(pool.size())) {
    return std::nullopt;
  }
  return pool.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
}

// The edges of an edge set, a pair of vertices each; a last lone vertex is
// one too.
std::int64_t edge_count(std::span<const cad::Point3f> vertices) {
  return static_cast<std::int64_t>((vertices.size() + 1) / 2);
}

}  // namespace

std::int64_t feature_outcomes(const cad::Entity& entity, std::span<const cad::Point3f> pool) {
  if (const cad::PolylineGeometry* polyline = entity.polyline(); polyline && polyline->edges) {
    const auto vertices = pool_vertices(*polyline, pool);
    return vertices && !vertices->empty() ? edge_count(*vertices) : 1;
  }
  if (const cad::HatchGeometry* hatch = entity.hatch(); hatch && !hatch->loops.empty()) {
    return static_cast<std::int64_t>(hatch->loops.size());
  }
  return 1;
}

GeoJsonWriter::GeoJsonWriter(const cad::SceneGraph& graph, std::ostream& out)
    : graph_(graph),
      stream_sink_(std::make_unique<StreamLineSink>(out, 0)),
      sink_(stream_sink_.get()),
      block_members_(std::make_shared<const BlockMembers>(compute_block_members(graph))) {}

GeoJsonWriter::GeoJsonWriter(const cad::SceneGraph& graph, LineSink& sink,
                             std::shared_ptr<const BlockMembers> block_members)
    : graph_(graph), sink_(&sink), block_members_(std::move(block_members)) {}

GeoJsonWriter::GeoJsonWriter(const cad::SceneGraph& graph,
                             std::shared_ptr<const BlockMembers> block_members)
    : graph_(graph), sink_(nullptr), block_members_(std::move(block_members)) {}

void GeoJsonWriter::add_skipped(std::int32_t count) {
  add_saturating(skipped_, count);
}

bool GeoJsonWriter::take_member_write(std::int64_t calls) {
  if (member_writes_left_ > 0) {
    --member_writes_left_;
    return true;
  }
  add_skipped(clamped_count(calls));
  add_saturating(member_writes_cut_, clamped_count(calls));
  return false;
}

ResolvedStyle GeoJsonWriter::resolve_style(const cad::Entity& entity,
                                           const InsertContext* context) const {
  return resolve_entity_style(graph_.layers(), entity, context);
}

void GeoJsonWriter::write_entity(std::int32_t index, const AffineTransform& transform,
                                 std::int32_t depth, const InsertContext* context,
                                 bool include_attributes) {
  const std::vector<cad::Entity>& entities = graph_.entities();
  if (index < 0 || static_cast<std::size_t>(index) >= entities.size()) {
    add_skipped(1);
    return;
  }
  const cad::Entity& entity = entities[static_cast<std::size_t>(index)];
  if (!entity.visible || entity.space == cad::kPaperSpace) return;
  const cad::TextGeometry* text = entity.text();
  if (text != nullptr && text->is_attribute && !include_attributes) return;
  if (const cad::InsertGeometry* insert = entity.insert()) {
    write_insert(entity, *insert, transform, depth, context);
    return;
  }
  if (sink_ == nullptr) return;
  if (!write_geometry(entity, transform, context)) add_skipped(1);
}

void GeoJsonWriter::write_insert(const cad::Entity& entity, const cad::InsertGeometry& insert,
                                 const AffineTransform& transform, std::int32_t depth,
                                 const InsertContext* context) {
  const std::int32_t b = insert.block_index;
  const std::vector<cad::Block>& blocks = graph_.blocks();
  if (depth >= kMaxInsertDepth || b < 0 || static_cast<std::size_t>(b) >= blocks.size() ||
      expanding_.contains(b)) {
    add_skipped(1);
    return;
  }
  const cad::Block& block = blocks[static_cast<std::size_t>(b)];
  // A writer that writes nothing needs neither what the members inherit nor
  // where they go.
  std::optional<InsertContext> inner;
  std::optional<InsertPlacement> placement;
  if (sink_ != nullptr) {
    ResolvedStyle style = resolve_style(entity, context);
    inner.emplace(
        InsertContext{std::move(style.layer_name), style.color, block.name, entity.handle, insert});
    placement = placement_of(insert, block.base_point);
  }
  const InsertContext* const inherited = inner ? &*inner : nullptr;
  const std::int32_t rows = std::clamp(insert.rows, 1, kMaxGridCells);
  const std::int32_t columns = std::clamp(insert.columns, 1, kMaxGridCells);
  // Cells beyond the path's bound are not written but counted.
  const std::int64_t cells = std::int64_t{rows} * columns;
  const std::int64_t kept_cells = std::min(cells, kMaxPathCells / path_cells_);
  add_skipped(static_cast<std::int32_t>(cells - kept_cells));
  const ExpansionGuard guard(expanding_, path_cells_, b, kept_cells);

  const std::vector<std::int32_t>& members = (*block_members_)[static_cast<std::size_t>(b)];
  const auto entity_count = static_cast<std::int64_t>(graph_.entities().size());
  // The member writes of this insert not yet made.
  std::int64_t calls =
      kept_cells * static_cast<std::int64_t>(members.size()) +
      std::count_if(insert.attributes.begin(), insert.attributes.end(),
                    [&](const cad::AttributeRef& a) { return written_attribute(a, entity_count); });
  for (std::int64_t cell_index = 0; cell_index < kept_cells && !members.empty(); ++cell_index) {
    const auto r = static_cast<std::int32_t>(cell_index / columns);
    const auto k = static_cast<std::int32_t>(cell_index % columns);
    const AffineTransform cell = placement ? compose(transform, placement->cell(r, k)) : transform;
    for (const std::int32_t member : members) {
      if (!take_member_write(calls--)) return;
      write_entity(member, cell, depth + 1, inherited, false);
    }
  }
  for (const cad::AttributeRef& attribute : insert.attributes) {
    if (!written_attribute(attribute, entity_count)) continue;
    if (!take_member_write(calls--)) return;
    // A negative index stays negative (and is counted as skipped).
    const auto index =
        static_cast<std::int32_t>(std::max<std::int64_t>(attribute.entity_index, -1));
    write_entity(index, transform, depth + 1, inherited, true);
  }
}

bool GeoJsonWriter::write_geometry(const cad::Entity& entity, const AffineTransform& transform,
                                   const InsertContext* context) {
  if (const cad::PointGeometry* point = entity.point()) {
    write_feature(entity, transform, "Point", {&point->position, 1}, {}, context);
    return true;
  }
  if (entity.kind == cad::GeometryKind::line) {
    const cad::LineGeometry* line = entity.line();
    if (line == nullptr) return false;
    const cad::Point3f ends[] = {line->start, line->end};
    write_feature(entity, transform, "LineString", ends, {}, context);
    return true;
  }
  if (const cad::PolylineGeometry* polyline = entity.polyline()) {
    return write_polyline(entity, *polyline, transform, context);
  }
  if (entity.kind == cad::GeometryKind::circle) {
    const cad::EllipseGeometry* circle = entity.circle();
    if (circle == nullptr || !(circle->major_radius > 0.0f)) return false;
    write_feature(entity, transform, "Polygon", circle_points(circle->center, circle->major_radius),
                  {}, context);
    return true;
  }
  if (const cad::ArcGeometry* arc = entity.arc()) {
    if (!(arc->radius > 0.0f)) return false;
    write_feature(entity, transform, "LineString", arc_points(*arc), {}, context);
    return true;
  }
  if (const cad::HatchGeometry* hatch = entity.hatch(); hatch != nullptr && !hatch->loops.empty()) {
    for (const cad::HatchLoop& loop : hatch->loops) {
      write_feature(entity, transform, "Polygon", loop.points, {}, context);
    }
    return true;
  }
  if (const cad::TextGeometry* text = entity.text(); text != nullptr && !text->text.empty()) {
    write_feature(entity, transform, "Point", {&text->insertion, 1}, text->text, context);
    return true;
  }
  return false;
}

bool GeoJsonWriter::write_polyline(const cad::Entity& entity, const cad::PolylineGeometry& polyline,
                                   const AffineTransform& transform, const InsertContext* context) {
  const auto vertices = pool_vertices(polyline, graph_.points());
  if (!vertices) return false;
  if (polyline.edges) return write_edges(entity, *vertices, transform, context);
  const std::vector<cad::Point3f> points =
      expand_bulges(*vertices, polyline.bulges, polyline.closed);
  write_feature(entity, transform, polyline.closed ? "Polygon" : "LineString", points, {}, context);
  return true;
}

bool GeoJsonWriter::write_edges(const cad::Entity& entity, std::span<const cad::Point3f> vertices,
                                const AffineTransform& transform, const InsertContext* context) {
  if (vertices.empty()) return false;
  for (std::int64_t edge = 0; edge < edge_count(vertices); ++edge) {
    const auto at = static_cast<std::size_t>(2 * edge);
    try {
      write_feature(entity, transform, "LineString",
                    vertices.subspan(at, std::min<std::size_t>(2, vertices.size() - at)), {},
                    context);
    } catch (const InvalidCoordinate&) {
      add_skipped(1);
    }
  }
  return true;
}

void GeoJsonWriter::write_feature(const cad::Entity& entity, const AffineTransform& transform,
                                  std::string_view type, std::span<const cad::Point3f> points,
                                  std::string_view text, const InsertContext* context) {
  if (type == "Polygon") type = outline_type(points, transform);
  if (type.empty() || points.size() < minimum_points(type)) {
    add_skipped(1);
    return;
  }
  // The line counts only when complete: an invalid coordinate throws before
  // it is, and what was built of it is taken back.
  std::string& line = sink_->lines();
  const std::size_t start = line.size();
  try {
    append_line(line, entity, transform, type, points, text, context);
  } catch (...) {
    line.resize(start);
    throw;
  }
  sink_->line_done();
  add_saturating(features_written_, 1);
}

void GeoJsonWriter::append_line(std::string& line, const cad::Entity& entity,
                                const AffineTransform& transform, std::string_view type,
                                std::span<const cad::Point3f> points, std::string_view text,
                                const InsertContext* context) const {
  const ResolvedStyle style = resolve_style(entity, context);
  line += "{\"layer\":";
  append_json_quoted(line, style.layer_name);
  line += ",\"geometry\":{\"type\":";
  append_json_quoted(line, type);
  line += ",\"coordinates\":";
  if (type == "Point") {
    append_point_text(line, points.front(), transform);
  } else if (type == "Polygon") {
    line += '[';
    append_coordinates(line, points, transform, true);
    line += ']';
  } else {
    append_coordinates(line, points, transform, false);
  }
  append_common_properties(line, entity, style);

  const std::vector<cad::Layer>& layers = graph_.layers();
  if (entity.layer >= 0 && static_cast<std::size_t>(entity.layer) < layers.size()) {
    const std::string& own_layer = layers[static_cast<std::size_t>(entity.layer)].name;
    if (own_layer != style.layer_name) {
      line += ",\"cadOriginalLayer\":";
      append_json_quoted(line, own_layer);
    }
  }
  if (!text.empty()) {
    line += ",\"cadText\":";
    append_json_quoted(line, text);
  }
  if (const cad::TextGeometry* text_geometry = entity.text()) {
    append_text_properties(line, *text_geometry);
  }
  if (context != nullptr && context->insert_handle != 0) {
    append_insert_properties(line, *context);
  }
  line += "}}\n";
}

}  // namespace dwg
