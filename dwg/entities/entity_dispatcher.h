#pragma once

#include <array>
#include <cstdint>

#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"
#include "dwg/entities/decode_context.h"
#include "dwg/entities/decode_outcome.h"

namespace dwg {

// Turns the type-specific data of one graphic object into entities. Each
// decoder reads from the entity reader, starts every new entity from a copy of
// the template, and adds zero or more entities to the sink. Each returns its
// outcome: decoded, also where success adds nothing (a vertex that waits for
// its polyline), or the reason the object gave nothing.
class EntityDecoder {
 public:
  explicit EntityDecoder(BitReader& reader) : reader_(reader) {}

  // Picks the decoder by type code, or by DXF class name for class-based
  // types, counts the outcome per type and classifies the new entities. An
  // entity that no decoder converts is counted as such. True when the
  // object gave no entity that stands for it: no decoder converts it, or
  // its decoder rejected it (but a vertex, face or SEQEND, which are parts
  // of their polyline).
  static bool decode_entity(BitReader& reader, std::int32_t type, const cad::Entity& tmpl,
                            const char* class_name, DecodeContext& context);

  // Counts a graphic object whose prologue or common data could not be read
  // as dispatched and failed.
  static void count_unreadable(std::int32_t type, DispatchStats& stats);

  // Turns the decoded count of an object whose data ends up in no entity
  // into a failure: a vertex that joined no polyline, a vertex or face that
  // its header drops, a header that adds nothing.
  static void count_dropped(std::int32_t type, DispatchStats& stats);

  // Adds the template of an object that gave no entity as a placeholder.
  static void add_placeholder(const cad::Entity& tmpl, cad::EntitySink& sink, DispatchStats& stats);

  // The per-type dispatch counts as a table on standard error.
  static void print_parse_stats(const DispatchStats& stats);

  // Simple geometry.
  DecodeOutcome decode_line(const cad::Entity& tmpl, cad::EntitySink& sink,
                            const VersionFeatures& version);
  DecodeOutcome decode_circle(const cad::Entity& tmpl, cad::EntitySink& sink,
                              const VersionFeatures& version);
  DecodeOutcome decode_arc(const cad::Entity& tmpl, cad::EntitySink& sink,
                           const VersionFeatures& version);
  DecodeOutcome decode_ellipse(const cad::Entity& tmpl, cad::EntitySink& sink,
                               const VersionFeatures& version);
  DecodeOutcome decode_point(const cad::Entity& tmpl, cad::EntitySink& sink,
                             const VersionFeatures& version);
  DecodeOutcome decode_ray(const cad::Entity& tmpl, cad::EntitySink& sink,
                           const VersionFeatures& version);
  DecodeOutcome decode_xline(const cad::Entity& tmpl, cad::EntitySink& sink,
                             const VersionFeatures& version);
  DecodeOutcome decode_solid(const cad::Entity& tmpl, cad::EntitySink& sink,
                             const VersionFeatures& version);
  DecodeOutcome decode_face3d(const cad::Entity& tmpl, cad::EntitySink& sink,
                              const VersionFeatures& version);
  DecodeOutcome decode_shape(const cad::Entity& tmpl, cad::EntitySink& sink,
                             const VersionFeatures& version);

  // Polylines, meshes, splines and multilines.
  DecodeOutcome decode_lw_polyline(const cad::Entity& tmpl, cad::EntitySink& sink,
                                   const VersionFeatures& version);
  // Classic polyline headers start a record in the assembly; vertex and face
  // objects wait there until their handle streams name their owner.
  DecodeOutcome decode_polyline_2d(const cad::Entity& tmpl, const VersionFeatures& version,
                                   PolylineAssembly& polylines);
  DecodeOutcome decode_vertex_2d(const cad::Entity& tmpl, const VersionFeatures& version,
                                 PolylineAssembly& polylines);
  DecodeOutcome decode_polyline_3d(const cad::Entity& tmpl, const VersionFeatures& version,
                                   PolylineAssembly& polylines);
  // A vertex of flags and a world point: of a 3D polyline, a mesh or a
  // polyface, by its type.
  DecodeOutcome decode_vertex_3d(const cad::Entity& tmpl, std::int32_t type,
                                 PolylineAssembly& polylines);
  // A mesh or polyface header whose counts are out of range is rejected.
  DecodeOutcome decode_polyline_mesh(const cad::Entity& tmpl, const VersionFeatures& version,
                                     PolylineAssembly& polylines);
  DecodeOutcome decode_polyface(const cad::Entity& tmpl, const VersionFeatures& version,
                                PolylineAssembly& polylines);
  DecodeOutcome decode_polyface_face(const cad::Entity& tmpl, PolylineAssembly& polylines);
  // The SEQEND after a classic polyline's parts holds no data.
  DecodeOutcome decode_seqend();
  DecodeOutcome decode_spline(const cad::Entity& tmpl, cad::EntitySink& sink,
                              const VersionFeatures& version);
  DecodeOutcome decode_mline(const cad::Entity& tmpl, cad::EntitySink& sink,
                             const VersionFeatures& version);

  // Texts, tolerances and inserts.
  DecodeOutcome decode_text(const cad::Entity& tmpl, cad::EntitySink& sink,
                            const VersionFeatures& version);
  DecodeOutcome decode_attrib(const cad::Entity& tmpl, cad::EntitySink& sink,
                              const VersionFeatures& version);
  DecodeOutcome decode_mtext(const cad::Entity& tmpl, cad::EntitySink& sink,
                             const VersionFeatures& version);
  DecodeOutcome decode_tolerance(const cad::Entity& tmpl, cad::EntitySink& sink,
                                 const VersionFeatures& version);
  DecodeOutcome decode_insert(const cad::Entity& tmpl, cad::EntitySink& sink,
                              const VersionFeatures& version);
  DecodeOutcome decode_minsert(const cad::Entity& tmpl, cad::EntitySink& sink,
                               const VersionFeatures& version);

  // Hatches.
  DecodeOutcome decode_hatch(const cad::Entity& tmpl, cad::EntitySink& sink,
                             const VersionFeatures& version);

  // Dimensions, leaders, multileaders and viewports.
  DecodeOutcome decode_dimension(const cad::Entity& tmpl, cad::EntitySink& sink,
                                 const VersionFeatures& version, std::int32_t type);
  // The definition points P0 to P4 of a dimension type; implausible_value
  // for another type.
  DecodeOutcome read_dimension_points(std::int32_t type, std::array<cad::Point3f, 5>& slots);
  DecodeOutcome decode_leader(const cad::Entity& tmpl, cad::EntitySink& sink,
                              const VersionFeatures& version);
  DecodeOutcome decode_multileader(const cad::Entity& tmpl, cad::EntitySink& sink,
                                   const VersionFeatures& version);
  DecodeOutcome decode_viewport(const cad::Entity& tmpl, cad::EntitySink& sink,
                                const VersionFeatures& version);

 private:
  // A TEXT or an ATTRIB; an INSERT or a MINSERT.
  DecodeOutcome read_text(const cad::Entity& tmpl, cad::EntitySink& sink,
                          const VersionFeatures& version, bool is_attribute);
  DecodeOutcome read_insert(const cad::Entity& tmpl, cad::EntitySink& sink,
                            const VersionFeatures& version, bool is_minsert);

  BitReader& reader_;
};

}  // namespace dwg
