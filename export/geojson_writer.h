#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/scene_graph.h"
#include "export/affine_transform.h"
#include "export/insert_context.h"
#include "export/line_sink.h"
#include "export/style_resolution.h"
#include "export/tessellation.h"
#include "export/write_counts.h"

namespace dwg {

// Writes a finished drawing as feature lines, one JSON object per line. It
// only reads the drawing, so writers on several threads may share one.
class GeoJsonWriter {
 public:
  // Each line goes to the stream as soon as it is complete.
  GeoJsonWriter(const cad::SceneGraph& graph, std::ostream& out);
  // Lines go to the sink; the counts are those computed for the graph.
  GeoJsonWriter(const cad::SceneGraph& graph, LineSink& sink,
                std::shared_ptr<const WriteCounts> counts);

  // Writes the lines of one entity, expanding inserts into their blocks; it
  // makes the outcomes that WriteCounts::tally counts, unless the work left
  // runs out or it throws. Throws InvalidCoordinate for a coordinate that is
  // not a finite float32 and std::runtime_error "Cannot write converted
  // drawing" when the stream fails; lines already written stay.
  void write_entity(std::int32_t index, const AffineTransform& transform, std::int32_t depth,
                    const InsertContext* context, bool include_attributes);

  // Writes one feature line, or counts a skip when there are too few points.
  // A "Polygon" is the closed outline of the points, written as the shape
  // its positions as written make.
  void write_feature(const cad::Entity& entity, const AffineTransform& transform,
                     std::string_view type, std::span<const cad::Point3f> points,
                     std::string_view text, const InsertContext* context);
  // The same for points made a chunk at a time, from the start of `points`.
  // A feature of more points than a chunk has no text.
  void write_feature(const cad::Entity& entity, const AffineTransform& transform,
                     std::string_view type, PointSource& points, const InsertContext* context);

  ResolvedStyle resolve_style(const cad::Entity& entity, const InsertContext* context) const;

  std::int32_t features_written() const { return features_written_; }
  std::int32_t skipped() const { return skipped_; }
  // Entities the caller could not hand to the writer.
  void add_skipped(std::int32_t count);

  // The work inserts may do for what is written next (WriteTally::work);
  // once it is spent, the rest of the entity is not written. Unlimited until
  // set.
  void set_insert_work(std::int64_t work);
  bool insert_work_spent() const { return work_spent_; }
  // The calls of write_entity, a measure of the work done.
  std::int64_t entities_visited() const { return entities_visited_; }
  // The bytes of insert members made for features inside inserts, each
  // expansion's once it writes one: a measure of the work done.
  std::int64_t insert_text_bytes() const { return insert_text_bytes_; }

 private:
  void write_insert(std::int32_t index, const cad::Entity& entity,
                    const cad::InsertGeometry& insert, const AffineTransform& transform,
                    std::int32_t depth, const InsertContext* context);
  // Takes `work` from what is left inside an insert; false, once not enough
  // is left, for this and every later take.
  bool take_work(std::int64_t work);
  // Counts one skip when its work can be taken.
  void count_skip();
  // False when the entity has nothing this writer can draw.
  bool write_geometry(const cad::Entity& entity, const AffineTransform& transform,
                      const InsertContext* context);
  void write_polyline(const cad::Entity& entity, const cad::PolylineGeometry& polyline,
                      const AffineTransform& transform, const InsertContext* context);
  // Each edge a "LineString" of its own; one whose coordinate cannot be
  // written is skipped, the others are written. The skipped faces are
  // skips; an edge set of no edge and no skipped face is one skip.
  void write_edges(const cad::Entity& entity, const cad::PolylineGeometry& set,
                   std::span<const cad::Point3f> vertices, const AffineTransform& transform,
                   const InsertContext* context);
  // A feature of more points than a chunk: its line is measured first, then
  // handed on in parts, its length told ahead; one longer than the sink's
  // line bound is not measured to its end and cuts the output.
  void write_long_feature(const cad::Entity& entity, const AffineTransform& transform,
                          std::string_view type, PointSource& points, const InsertContext* context);

  const cad::SceneGraph& graph_;
  QuotedLayers layers_;
  std::unique_ptr<BoundedOutput> stream_output_;  // for a writer made with a stream
  std::unique_ptr<StreamLineSink> stream_sink_;
  LineSink& sink_;
  std::shared_ptr<const WriteCounts> counts_;
  std::int32_t features_written_ = 0;
  std::int32_t skipped_ = 0;
  std::int64_t work_left_ = std::numeric_limits<std::int64_t>::max();
  bool work_spent_ = false;
  std::int32_t expanding_ = kTopLevel;  // the block whose members are being written
  std::int64_t entities_visited_ = 0;
  std::int64_t insert_text_bytes_ = 0;
  std::vector<cad::Point3f> chunk_;  // the points of a PointSource made last
  std::vector<cad::Point3f> ring_;   // the hatch loop being written
};

}  // namespace dwg
