// MULTILEADER decoder: the leader roots with their lines, then the text
// content of the annotation context.
#include <cmath>
#include <vector>

#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxRoots = 100;
constexpr std::uint32_t kMaxLinesPerRoot = 100;
constexpr std::uint32_t kMaxLineVertices = 1000;
constexpr std::uint32_t kMaxBreaks = 1000;
// Fewest bits of a root, a line, a break record and a break pair.
constexpr std::uint64_t kMinRootBits = 22;
constexpr std::uint64_t kMinLineBits = 6;
constexpr std::uint64_t kMinBreakBits = 4;
constexpr std::uint64_t kMinBreakPairBits = 2 * kMin3bdBits;
constexpr double kMaxTextHeight = 1000000.0;
constexpr float kDefaultTextHeight = 3.5f;

// Reads the leader roots, collecting each line's vertices followed by its
// root's connection point.
class LeaderRootReader {
 public:
  LeaderRootReader(BitReader& reader, const VersionFeatures& version)
      : reader_(reader), version_(version) {}

  // False on a read past the end or a count that cannot fit.
  bool read_roots() {
    const std::uint32_t roots = reader_.read_bl();
    if (reader_.has_error() || !count_fits(reader_, roots, kMinRootBits, kMaxRoots)) return false;
    for (std::uint32_t i = 0; i < roots; ++i) {
      if (!read_root()) return false;
    }
    return true;
  }

  std::vector<cad::Point3f> vertices;
  std::vector<std::int32_t> line_counts;

 private:
  bool read_root() {
    reader_.read_b();  // content valid
    reader_.read_b();
    const Vec3d connection = reader_.read_3bd();
    reader_.read_3bd();  // direction
    if (!skip_break_pairs()) return false;
    reader_.read_bl();  // leader index
    reader_.read_bd();  // landing distance
    const std::uint32_t lines = reader_.read_bl();
    if (reader_.has_error() || !count_fits(reader_, lines, kMinLineBits, kMaxLinesPerRoot)) {
      return false;
    }
    for (std::uint32_t i = 0; i < lines; ++i) {
      if (!read_line(connection)) return false;
    }
    if (version_.from_r2010) reader_.read_bs();  // attachment direction
    return !reader_.has_error();
  }

  bool read_line(const Vec3d& connection) {
    const std::uint32_t count = reader_.read_bl();
    if (reader_.has_error() || !count_fits(reader_, count, kMin3bdBits, kMaxLineVertices)) {
      return false;
    }
    const std::size_t first = vertices.size();
    for (std::uint32_t i = 0; i < count; ++i) {
      const Vec3d p = reader_.read_3bd();
      if (is_plausible_coordinate(p.x) && is_plausible_coordinate(p.y)) {
        vertices.push_back(clamp_point(p));
      }
    }
    if (!skip_breaks()) return false;
    reader_.read_bl();  // line index
    if (version_.from_r2010) {
      reader_.read_bs();  // leader type
      reader_.read_cmc(version_.version);
      reader_.read_bl();  // lineweight
      reader_.read_bd();  // arrow size
      reader_.read_bl();  // override flags
    }
    if (reader_.has_error()) return false;
    if (std::isfinite(connection.x) && std::isfinite(connection.y)) {
      vertices.push_back(clamp_point(connection));
    }
    if (vertices.size() > first)
      line_counts.push_back(static_cast<std::int32_t>(vertices.size() - first));
    return true;
  }

  // BL count, then that many start and end points.
  bool skip_break_pairs() {
    const std::uint32_t pairs = reader_.read_bl();
    if (reader_.has_error() || !count_fits(reader_, pairs, kMinBreakPairBits, kMaxBreaks)) {
      return false;
    }
    for (std::uint32_t i = 0; i < pairs; ++i) {
      reader_.read_3bd();
      reader_.read_3bd();
    }
    return !reader_.has_error();
  }

  // BL count, then per break its segment index and its pairs.
  bool skip_breaks() {
    const std::uint32_t breaks = reader_.read_bl();
    if (reader_.has_error() || !count_fits(reader_, breaks, kMinBreakBits, kMaxBreaks)) {
      return false;
    }
    for (std::uint32_t i = 0; i < breaks; ++i) {
      reader_.read_bl();  // segment index
      if (!skip_break_pairs()) return false;
    }
    return true;
  }

  BitReader& reader_;
  const VersionFeatures& version_;
};

float text_height_of(double height, const std::string& text) {
  const float stored = std::isfinite(height) && height > 0.0 && height < kMaxTextHeight
                           ? static_cast<float>(height)
                           : 0.0f;
  return !text.empty() && !(stored > 0.0f) ? kDefaultTextHeight : stored;
}

}  // namespace

DecodeOutcome EntityDecoder::decode_multileader(const cad::Entity& tmpl, cad::EntitySink& sink,
                                                const VersionFeatures& version) {
  if (version.from_r2010) reader_.read_bs();  // class version
  LeaderRootReader roots(reader_, version);
  if (!roots.read_roots()) {
    return reader_.has_error() ? DecodeOutcome::read_past_end : DecodeOutcome::count_out_of_range;
  }
  cad::MultiLeaderGeometry leader;
  reader_.read_bd();  // overall scale
  leader.base_point = clamp_point(reader_.read_3bd());
  const double text_height = reader_.read_bd();
  reader_.read_bd();                              // arrow size
  reader_.read_bd();                              // landing gap
  for (int i = 0; i < 4; ++i) reader_.read_bs();  // attachments and alignment
  if (reader_.read_b()) {
    leader.text = reader_.read_text();
    reader_.read_3bd();  // normal
    leader.text_location = clamp_point(reader_.read_3bd());
    leader.text_direction = clamp_point(reader_.read_3bd());
  }
  if (reader_.has_error()) return DecodeOutcome::read_past_end;
  leader.text_height = text_height_of(text_height, leader.text);

  cad::Entity common = tmpl;
  common.bounds = {leader.base_point, leader.base_point};
  for (const cad::Point3f& p : roots.vertices) common.bounds.expand(p);
  if (!roots.vertices.empty()) {
    leader.first_point = sink.add_points(roots.vertices.data(), roots.vertices.size());
    leader.point_count = static_cast<std::int32_t>(roots.vertices.size());
  }
  leader.leader_count = static_cast<std::int32_t>(roots.line_counts.size());
  leader.leader_point_counts = std::move(roots.line_counts);
  sink.add_entity(make_multileader_entity(common, std::move(leader)));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
