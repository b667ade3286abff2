/*
 * Turns drawing entities into one-line GeoJSON features and recurses through inserts. write_entity
 * either expands an insert into its block's members, once per grid cell and then its attributes,
 * or draws the entity's geometry through write_feature. Short features are built in the sink's
 * buffer and taken back if a coordinate throws. Features of a chunk's worth of points or more are
 * measured in full before any byte goes out, so the sink can be told their length. Work inside
 * inserts is charged against the budget from set_insert_work, and once it runs out every enclosing
 * expansion returns early.
 */
#include "export/geojson_writer.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "cad/hatch_outline.h"
#include "export/block_members.h"
#include "export/coordinate_format.h"
#include "export/feature_properties.h"
#include "export/insert_placement.h"
#include "export/saturating_count.h"
#include "export/tessellation.h"
#include "export/text_chunk.h"

namespace dwg {

namespace {

// A Point needs one position; every other type needs at least two.
std::size_t minimum_points(std::string_view type) {
  return type == "Point" ? 1 : 2;
}

// An outline is a Polygon when its ring as written has at least three
// different positions, so at least four with the closing one; a LineString
// of its positions when they are two; nothing when one.
std::string_view outline_type(std::size_t distinct_positions) {
  switch (distinct_positions) {
    case 0:
    case 1:
      return {};
    case 2:
      return "LineString";
    default:
      return "Polygon";
  }
}

// Sets the block whose members are being written for the time of one
// expansion, however it ends.
class ExpansionGuard {
 public:
  // Saves the outer block and restores it in the destructor, so a throw from a nested write still
  // leaves expanding_ as it was.
  ExpansionGuard(std::int32_t& expanding, std::int32_t block)
      : expanding_(expanding), outer_(expanding) {
    expanding_ = block;
  }
  ~ExpansionGuard() { expanding_ = outer_; }
  ExpansionGuard(const ExpansionGuard&) = delete;
  ExpansionGuard& operator=(const ExpansionGuard&) = delete;

 private:
  std::int32_t& expanding_;
  std::int32_t outer_;
};

}  // namespace

// Owns an unbounded output and a sink over it, and computes the block members and counts itself;
// the header declares stream_output_ before stream_sink_ and sink_, so both exist when they are
// bound.
GeoJsonWriter::GeoJsonWriter(const cad::SceneGraph& graph, std::ostream& out)
    : graph_(graph),
      layers_(graph.layers()),
      stream_output_(std::make_unique<BoundedOutput>(out, BoundedOutput::kUnbounded)),
      stream_sink_(std::make_unique<StreamLineSink>(*stream_output_, 0)),
      sink_(*stream_sink_),
      counts_(std::make_shared<const WriteCounts>(graph, compute_block_members(graph))) {}

// Shares counts computed elsewhere; the owning pointers stay null, and sink_ refers to the
// caller's sink.
GeoJsonWriter::GeoJsonWriter(const cad::SceneGraph& graph, LineSink& sink,
                             std::shared_ptr<const WriteCounts> counts)
    : graph_(graph), layers_(graph.layers()), sink_(sink), counts_(std::move(counts)) {}

void GeoJsonWriter::add_skipped(std::int32_t count) {
  add_saturating(skipped_, count);
}

void GeoJsonWriter::set_insert_work(std::int64_t work) {
  work_left_ = work;
  work_spent_ = false;
}

// Nothing is charged at top level. Inside an insert, the first take larger than what is left sets
// work_spent_, which stays set until set_insert_work. With 5 left, taking 3 succeeds, a second 3
// fails, and a later take of 1 fails as well.
bool GeoJsonWriter::take_work(std::int64_t work) {
  if (expanding_ == kTopLevel) return true;
  if (work_spent_ || work > work_left_) {
    work_spent_ = true;
    return false;
  }
  work_left_ -= work;
  return true;
}

void GeoJsonWriter::count_skip() {
  if (take_work(1)) add_skipped(1);
}

ResolvedStyle GeoJsonWriter::resolve_style(const cad::Entity& entity,
                                           const InsertContext* context) const {
  return resolve_entity_style(layers_, entity, context);
}

void GeoJsonWriter::write_entity(std::int32_t index, const AffineTransform& transform,
                                 std::int32_t depth, const InsertContext* context,
                                 bool include_attributes) {
  // Counted before any check, so invalid indices and passed-over entities count as visits too.
  ++entities_visited_;
  const std::vector<cad::Entity>& entities = graph_.entities();
  // An index outside the entity list is one skip, charged against the work like any other.
  if (index < 0 || static_cast<std::size_t>(index) >= entities.size()) {
    count_skip();
    return;
  }
  const cad::Entity& entity = entities[static_cast<std::size_t>(index)];
  if (passed_over(entity, include_attributes)) return;
  if (const cad::InsertGeometry* insert = entity.insert()) {
    write_insert(index, entity, *insert, transform, depth, context);
    return;
  }
  // The work of what is written outside every insert is not counted.
  if (expanding_ != kTopLevel && !take_work(counts_->leaf_work(index))) return;
  // A skip here means the entity had nothing drawable; skips for too few points are counted inside
  // write_feature.
  if (!write_geometry(entity, transform, context)) add_skipped(1);
}

void GeoJsonWriter::write_insert(std::int32_t index, const cad::Entity& entity,
                                 const cad::InsertGeometry& insert,
                                 const AffineTransform& transform, std::int32_t depth,
                                 const InsertContext* context) {
  // An insert that counts_ does not expand at this depth, inside the block now expanding, is one
  // skip.
  if (!counts_->expands(insert, depth, expanding_)) {
    count_skip();
    return;
  }
  const std::int32_t b = insert.block_index;
  const cad::Block& block = graph_.blocks()[static_cast<std::size_t>(b)];
  const ResolvedStyle style = resolve_style(entity, context);
  // The insert's members are made lazily by properties, on the first feature written inside, and
  // charged to insert_text_bytes_.
  const InsertProperties properties(block.name, entity.handle, insert, insert_text_bytes_);
  const InsertContext inner{style.layer_name, style.quoted_layer_name, style.color, &properties};
  const InsertPlacement placement = placement_of(insert, block.base_point);
  // From here expanding_ names this block, both for take_work and for expands in nested inserts;
  // it is restored when write_insert returns or throws.
  const ExpansionGuard guard(expanding_, b);
  // Only what makes an outcome is visited: a grid of members that make none
  // costs nothing.
  const std::span<const std::int32_t> members = counts_->live_members(b, depth + 1);
  const std::int32_t columns = grid_columns(insert);
  // Cells are walked row by row as one flat index: with 3 columns, index 7 is row 2, column 1. A
  // block with no live members skips the grid even for huge row counts.
  const std::int64_t cells = members.empty() ? 0 : std::int64_t{grid_rows(insert)} * columns;
  for (std::int64_t cell_index = 0; cell_index < cells; ++cell_index) {
    const auto r = static_cast<std::int32_t>(cell_index / columns);
    const auto k = static_cast<std::int32_t>(cell_index % columns);
    const AffineTransform cell = compose(transform, placement.cell(r, k));
    for (const std::int32_t member : members) {
      write_entity(member, cell, depth + 1, &inner, false);
      // Once the work is spent, the rest of the expansion is abandoned, and the flag carries the
      // stop up through every enclosing write_insert.
      if (work_spent_) return;
    }
  }
  // Attributes are written once, after the grid, with the insert's own transform rather than a
  // cell's, and with include_attributes true.
  for (const std::uint32_t position : counts_->live_attributes(index)) {
    const std::int32_t text = counts_->attribute_text(insert.attributes[position]);
    // A negative attribute_text means the attribute has no entity to write: one skip.
    if (text < 0) {
      count_skip();
    } else {
      write_entity(text, transform, depth + 1, &inner, true);
    }
    if (work_spent_) return;
  }
}

// True means a feature was attempted, even if write_feature then counted a skip. False covers a
// line or circle kind without its data, a radius that is not positive (NaN included), a hatch
// without loops, an empty text and any other kind.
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
    write_polyline(entity, *polyline, transform, context);
    return true;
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
  // Each hatch loop becomes a Polygon of its own; ring_ is cleared and refilled for each loop.
  if (const cad::HatchGeometry* hatch = entity.hatch(); hatch != nullptr && !hatch->loops.empty()) {
    for (const cad::HatchLoop& loop : hatch->loops) {
      ring_.clear();
      cad::append_hatch_ring(*hatch, loop, ring_);
      write_feature(entity, transform, "Polygon", ring_, {}, context);
    }
    return true;
  }
  if (const cad::TextGeometry* text = entity.text(); text != nullptr && !text->text.empty()) {
    write_feature(entity, transform, "Point", {&text->insertion, 1}, text->text, context);
    return true;
  }
  return false;
}

void GeoJsonWriter::write_polyline(const cad::Entity& entity, const cad::PolylineGeometry& polyline,
                                   const AffineTransform& transform, const InsertContext* context) {
  const std::span<const cad::Point3f> vertices = polyline_vertices(polyline, graph_.points());
  // An edge set goes to write_edges, which takes its vertices in pairs.
  if (polyline.edges) {
    write_edges(entity, polyline, vertices, transform, context);
    return;
  }
  // A range outside the point pool has no points: a skip.
  const std::string_view type = polyline.closed ? "Polygon" : "LineString";
  if (polyline.bulges.empty()) {
    write_feature(entity, transform, type, vertices, {}, context);
    return;
  }
  // With bulges, PolylinePoints yields the expanded points a chunk at a time, so a long outline
  // reaches write_long_feature without being held whole.
  PolylinePoints points(vertices, polyline.bulges, polyline.closed);
  write_feature(entity, transform, type, points, context);
}

void GeoJsonWriter::write_edges(const cad::Entity& entity, const cad::PolylineGeometry& set,
                                std::span<const cad::Point3f> vertices,
                                const AffineTransform& transform, const InsertContext* context) {
  // Outcomes beyond the edges themselves are skips counted up front: 5 outcomes and 3 edges add 2
  // skips, clamped into the count's range.
  const std::int64_t edges = edge_count(vertices);
  add_skipped(clamped_count(edge_set_outcomes(set, vertices) - edges));
  for (std::int64_t edge = 0; edge < edges; ++edge) {
    // Edge e uses vertices 2e and 2e+1; if the last edge has only one vertex, the span holds one
    // point and write_feature counts a skip.
    const auto at = static_cast<std::size_t>(2 * edge);
    // InvalidCoordinate costs only this edge, because write_feature has already taken back its
    // partial line.
    try {
      write_feature(entity, transform, "LineString",
                    vertices.subspan(at, std::min<std::size_t>(2, vertices.size() - at)), {},
                    context);
    } catch (const InvalidCoordinate&) {
      add_skipped(1);
    }
  }
}

void GeoJsonWriter::write_feature(const cad::Entity& entity, const AffineTransform& transform,
                                  std::string_view type, std::span<const cad::Point3f> points,
                                  std::string_view text, const InsertContext* context) {
  // At a chunk's size or more, the span takes the long path, which measures before writing.
  if (points.size() >= PointSource::kChunkPoints) {
    SpanPoints source(points);
    write_long_feature(entity, transform, type, source, context);
    return;
  }
  // The transformed points settle the type: a ring whose points all fall on one position is
  // skipped, and one with two distinct positions becomes a LineString.
  if (type == "Polygon") type = outline_type(distinct_positions(points, transform));
  if (type.empty() || points.size() < minimum_points(type)) {
    add_skipped(1);
    return;
  }
  // The line counts only when complete: an invalid coordinate throws before
  // it is, and what was built of it is taken back.
  std::string& line = sink_.lines();
  // The buffer may already hold earlier lines, so only the bytes from start belong to this
  // feature.
  const std::size_t start = line.size();
  try {
    const ResolvedStyle style = resolve_style(entity, context);
    TextChunk chunk(line);
    put_feature_head(chunk, style, type);
    if (type == "Point") {
      put_point_text(chunk, points.front(), transform);
    } else if (type == "Polygon") {
      chunk.put("[");
      put_coordinates(chunk, points, transform, true);
      chunk.put("]");
    } else {
      put_coordinates(chunk, points, transform, false);
    }
    put_feature_properties(chunk, layers_, entity, style, text, context);
    chunk.flush();
  } catch (...) {
    line.resize(start);
    throw;
  }
  // Only a completed line is reported to the sink and counted.
  sink_.line_done();
  add_saturating(features_written_, 1);
}

void GeoJsonWriter::write_feature(const cad::Entity& entity, const AffineTransform& transform,
                                  std::string_view type, PointSource& points,
                                  const InsertContext* context) {
  // One chunk is pulled first: fewer points than a chunk means the whole source fit, so it is
  // written from chunk_ as a span; otherwise the long path restarts the source.
  points.next(chunk_);
  if (chunk_.size() < PointSource::kChunkPoints) {
    write_feature(entity, transform, type, chunk_, {}, context);
  } else {
    write_long_feature(entity, transform, type, points, context);
  }
}

void GeoJsonWriter::write_long_feature(const cad::Entity& entity, const AffineTransform& transform,
                                       std::string_view type, PointSource& points,
                                       const InsertContext* context) {
  // Counting stops at kDistinctPositionsCounted distinct positions or at the source's end,
  // whichever comes first.
  if (type == "Polygon") {
    DistinctPositions distinct;
    points.restart();
    while (distinct.count() < kDistinctPositionsCounted && points.next(chunk_)) {
      distinct.add(chunk_, transform);
    }
    type = outline_type(distinct.count());
    if (type.empty()) {
      add_skipped(1);
      return;
    }
  }
  const bool polygon = type == "Polygon";
  const ResolvedStyle style = resolve_style(entity, context);
  std::string head;
  TextChunk head_chunk(head);
  put_feature_head(head_chunk, style, type);
  head_chunk.flush();
  std::string tail;
  TextChunk tail_chunk(tail);
  put_feature_properties(tail_chunk, layers_, entity, style, {}, context);
  tail_chunk.flush();
  // fixed is everything but the coordinates: head, tail and, for a Polygon, the two brackets
  // around its ring.
  const std::uint64_t fixed = head.size() + tail.size() + (polygon ? 2 : 0);
  // Every coordinate is checked before any byte of the line leaves.
  CoordinateList measured(transform, polygon);
  points.restart();
  bool ended = false;
  // Measuring stops once the line already passes the sink's bound, so an oversized line is never
  // measured to its end.
  while (!ended && fixed + measured.length() <= sink_.line_bound()) {
    ended = !points.next(chunk_);
    // A null target only measures; the same calls given the sink's buffer write later, so both
    // passes yield one length.
    if (!ended) measured.add(nullptr, chunk_);
  }
  if (ended) measured.finish(nullptr);
  // The length is announced even for a line that cannot fit; the drain that follows hands it on,
  // so the output is cut before this line.
  sink_.begin_long_line(fixed + measured.length());
  if (!ended || fixed + measured.length() > sink_.line_bound()) {
    // Longer than any line written: the output is cut before it.
    sink_.drain();
    return;
  }
  sink_.lines() += head;
  if (polygon) sink_.lines() += '[';
  CoordinateList written(transform, polygon);
  points.restart();
  // The second pass rereads the source from the start and hands each chunk's text on with
  // part_done, so the line never sits whole in memory.
  while (points.next(chunk_)) {
    written.add(&sink_.lines(), chunk_);
    sink_.part_done();
  }
  written.finish(&sink_.lines());
  if (polygon) sink_.lines() += ']';
  sink_.lines() += tail;
  // The sink was told the measured length, so a written length that differs throws instead of
  // leaving the open line's count wrong.
  if (written.length() != measured.length()) throw std::logic_error("Feature line not as measured");
  sink_.part_done();
  add_saturating(features_written_, 1);
}

}  // namespace dwg
