#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cad/scene_graph.h"
#include "export/affine_transform.h"
#include "export/insert_context.h"
#include "export/line_sink.h"
#include "export/style_resolution.h"

namespace dwg {

// Per block, the entities drawn when it is inserted.
using BlockMembers = std::vector<std::vector<std::int32_t>>;

// The features the writer makes of one drawn entity that is not an insert,
// each written or skipped: one per ring of a hatch, one per edge of an edge
// set, else one. `pool` is the drawing's point pool.
std::int64_t feature_outcomes(const cad::Entity& entity, std::span<const cad::Point3f> pool);

// Writes a finished drawing as feature lines, one JSON object per line. It
// only reads the drawing, so writers on several threads may share one.
class GeoJsonWriter {
 public:
  // Each line goes to the stream as soon as it is complete.
  GeoJsonWriter(const cad::SceneGraph& graph, std::ostream& out);
  // Lines go to the sink; the block members are those computed for the graph.
  GeoJsonWriter(const cad::SceneGraph& graph, LineSink& sink,
                std::shared_ptr<const BlockMembers> block_members);
  // Writes nothing: expands inserts only to take the member writes that
  // writing would take.
  GeoJsonWriter(const cad::SceneGraph& graph, std::shared_ptr<const BlockMembers> block_members);

  // Writes the lines of one entity, expanding inserts into their blocks.
  // Throws InvalidCoordinate for a coordinate that is not a finite float32
  // and std::runtime_error "Cannot write converted drawing" when the stream
  // fails; lines already written stay.
  void write_entity(std::int32_t index, const AffineTransform& transform, std::int32_t depth,
                    const InsertContext* context, bool include_attributes);

  // Writes one feature line, or counts a skip when there are too few points.
  // A "Polygon" is the closed outline of the points, written as the shape
  // its positions as written make.
  void write_feature(const cad::Entity& entity, const AffineTransform& transform,
                     std::string_view type, std::span<const cad::Point3f> points,
                     std::string_view text, const InsertContext* context);

  ResolvedStyle resolve_style(const cad::Entity& entity, const InsertContext* context) const;

  std::int32_t features_written() const { return features_written_; }
  std::int32_t skipped() const { return skipped_; }
  // Entities the caller could not hand to the writer.
  void add_skipped(std::int32_t count);

  // The member writes left for what is written next: each entity an insert
  // writes (a block member in each cell, an attribute) takes one; once none
  // are left the rest are not made but counted as skipped and as cut.
  // Unlimited until set.
  void set_member_writes(std::int64_t count) { member_writes_left_ = count; }
  std::int64_t member_writes_left() const { return member_writes_left_; }
  std::int32_t member_writes_cut() const { return member_writes_cut_; }

 private:
  void write_insert(const cad::Entity& entity, const cad::InsertGeometry& insert,
                    const AffineTransform& transform, std::int32_t depth,
                    const InsertContext* context);
  // Takes one member write; false, counting the `calls` not made from this
  // one on, when none is left.
  bool take_member_write(std::int64_t calls);
  // False when the entity has nothing this writer can draw.
  bool write_geometry(const cad::Entity& entity, const AffineTransform& transform,
                      const InsertContext* context);
  bool write_polyline(const cad::Entity& entity, const cad::PolylineGeometry& polyline,
                      const AffineTransform& transform, const InsertContext* context);
  // Each edge a "LineString" of its own; one whose coordinate cannot be
  // written is skipped, the others are written.
  bool write_edges(const cad::Entity& entity, std::span<const cad::Point3f> vertices,
                   const AffineTransform& transform, const InsertContext* context);
  // Appends the text of one feature line; throws InvalidCoordinate.
  void append_line(std::string& line, const cad::Entity& entity, const AffineTransform& transform,
                   std::string_view type, std::span<const cad::Point3f> points,
                   std::string_view text, const InsertContext* context) const;

  const cad::SceneGraph& graph_;
  std::unique_ptr<StreamLineSink> stream_sink_;  // for a writer made with a stream
  LineSink* sink_;                               // null for a writer that writes nothing
  std::int32_t features_written_ = 0;
  std::int32_t skipped_ = 0;
  std::int64_t member_writes_left_ = std::numeric_limits<std::int64_t>::max();
  std::int32_t member_writes_cut_ = 0;
  std::unordered_set<std::int32_t> expanding_;  // blocks being expanded on the current path
  std::int64_t path_cells_ = 1;                 // grid cells multiplied along the current path
  std::shared_ptr<const BlockMembers> block_members_;
};

}  // namespace dwg
