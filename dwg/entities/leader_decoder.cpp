// LEADER decoder: the vertex path with its flags.
#include <vector>

#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxLeaderVertices = 1000;

// What follows the vertices: origin, extrusion, x direction, block offset,
// end projection, the annotation box and the arrowhead flag.
struct LeaderTail {
  Vec3d x_direction;
  bool arrowhead = false;
};

LeaderTail read_leader_tail(BitReader& reader, const VersionFeatures& version) {
  LeaderTail tail;
  reader.read_3bd();  // origin
  reader.read_3bd();  // extrusion
  tail.x_direction = reader.read_3bd();
  reader.read_3bd();                  // offset to the block insertion point
  reader.read_3bd();                  // end point projection
  if (version.r14) reader.read_bd();  // dimension gap
  if (!version.from_r2010) {
    reader.read_bd();  // box height
    reader.read_bd();  // box width
  }
  reader.read_b();  // hook line on the x direction
  tail.arrowhead = reader.read_b();
  if (version.r14) {
    reader.read_bs();  // arrowhead type
    reader.read_bd();  // arrowhead size
    reader.read_b();
    reader.read_b();
    reader.read_bs();
    reader.read_bs();  // by-block colour
    reader.read_b();
    reader.read_b();
  } else {
    reader.read_bs();
    reader.read_b();
    reader.read_b();
  }
  return tail;
}

}  // namespace

DecodeOutcome EntityDecoder::decode_leader(const cad::Entity& tmpl, cad::EntitySink& sink,
                                           const VersionFeatures& version) {
  reader_.read_b();
  reader_.read_bs();  // annotation type
  const std::uint16_t path_type = reader_.read_bs();
  const std::uint32_t count = reader_.read_bl();
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  if (count == 0) return DecodeOutcome::empty;
  if (!count_fits(reader_, count, kMin3bdBits, kMaxLeaderVertices)) {
    return DecodeOutcome::count_out_of_range;
  }
  std::vector<cad::Point3f> vertices;
  vertices.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Vec3d vertex = reader_.read_3bd();
    if (reader_.has_error()) return DecodeOutcome::read_past_end;
    if (!is_plausible_coordinate(vertex.x) || !is_plausible_coordinate(vertex.y)) {
      return DecodeOutcome::implausible_value;
    }
    vertices.push_back(clamp_point(vertex));
  }
  const LeaderTail tail = read_leader_tail(reader_, version);
  if (reader_.has_error()) return DecodeOutcome::read_past_end;

  cad::LeaderGeometry leader;
  leader.first_point = sink.add_points(vertices.data(), vertices.size());
  leader.point_count = static_cast<std::int32_t>(vertices.size());
  leader.path_flag_a = static_cast<std::uint8_t>(path_type);
  leader.path_flag_b = tail.arrowhead ? 1 : 0;
  leader.x_direction = clamp_point(tail.x_direction);
  cad::Entity entity = tmpl;
  entity.bounds = cad::BoundingBox{};
  for (const cad::Point3f& p : vertices) entity.bounds.expand(p);
  entity.set_geometry<cad::GeometryKind::leader>(leader);
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
