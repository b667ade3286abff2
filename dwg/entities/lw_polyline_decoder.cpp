// LWPOLYLINE: a run of 2D vertices at one elevation, with optional bulges.
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "dwg/bits/debug_log.h"
#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/polyline_entity.h"
#include "dwg/entities/reject_log.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxCount = 10'000'000;
constexpr float kCoordinateLimit = 1e9f;
constexpr std::uint64_t kMinDdPointBits = 2 * kMinBdBits;
constexpr std::uint64_t kMinRdPointBits = 2 * kMinRdBits;

constexpr std::uint16_t kFlagExtrusion = 0x1;
constexpr std::uint16_t kFlagThickness = 0x2;
constexpr std::uint16_t kFlagConstantWidth = 0x4;
constexpr std::uint16_t kFlagElevation = 0x8;
constexpr std::uint16_t kFlagBulges = 0x10;
constexpr std::uint16_t kFlagWidths = 0x20;
constexpr std::uint16_t kFlagClosed = 0x200;
constexpr std::uint16_t kFlagVertexIds = 0x400;

// Rejects logged per process, advanced whether or not debug output is on.
RejectLogCounter count_fails_logged{0};
RejectLogCounter body_fails_logged{0};
RejectLogCounter rejects_logged{0};

// The header fields and counts of one LWPOLYLINE.
struct LwHeader {
  std::uint16_t flag = 0;
  double elevation = 0.0;
  Vec3d extrusion{0.0, 0.0, 1.0};
  std::uint32_t point_count = 0;
  std::uint32_t bulge_count = 0;
  std::uint32_t vertex_id_count = 0;
  std::uint32_t width_count = 0;
};

// Where the decode began, for the failure lines.
struct LwTrace {
  std::uint64_t start;
  std::uint64_t limit;
};

// Both log a failure and return its outcome.
DecodeOutcome log_count_failure(DecodeOutcome outcome, const LwTrace& trace,
                                const BitReader& reader) {
  if (!take_reject_log_slot(count_fails_logged, 5)) return outcome;
  debug_log("[DWG LWPOLYLINE] fail %s start=%zu limit=%zu now=%zu\n",
            decode_outcome_reason(outcome), static_cast<std::size_t>(trace.start),
            static_cast<std::size_t>(trace.limit), static_cast<std::size_t>(reader.position()));
  return outcome;
}

DecodeOutcome log_body_failure(DecodeOutcome outcome, const LwHeader& h, const LwTrace& trace,
                               const BitReader& reader) {
  if (!take_reject_log_slot(body_fails_logged, 10)) return outcome;
  debug_log("[DWG LWPOLYLINE] fail %s flag=0x%x np=%u nb=%u nw=%u start=%zu limit=%zu now=%zu\n",
            decode_outcome_reason(outcome), static_cast<unsigned>(h.flag), h.point_count,
            h.bulge_count, h.width_count, static_cast<std::size_t>(trace.start),
            static_cast<std::size_t>(trace.limit), static_cast<std::size_t>(reader.position()));
  return outcome;
}

bool usable(const cad::Point3f& p) {
  for (const float v : {p.x, p.y, p.z}) {
    if (!std::isfinite(v) || std::fabs(v) > kCoordinateLimit) return false;
  }
  return true;
}

// The points one decode appends to the pool: dropped again unless kept, so a
// polyline that fails leaves none of its points behind.
class PoolRun {
 public:
  explicit PoolRun(cad::EntitySink& sink) : pool_(sink.points()), first_(pool_.size()) {}
  ~PoolRun() {
    if (!kept_) pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(first_), pool_.end());
  }
  PoolRun(const PoolRun&) = delete;
  PoolRun& operator=(const PoolRun&) = delete;

  std::span<cad::Point3f> points() { return std::span(pool_).subspan(first_); }
  std::size_t first() const { return first_; }
  void keep() { kept_ = true; }

 private:
  std::vector<cad::Point3f>& pool_;
  std::size_t first_;
  bool kept_ = false;
};

// Appends the vertices to the pool, stopping at the first reader error; room
// is made only for what the remaining bits can hold. R14 stores every vertex
// as raw doubles; later versions store each one after the first as a
// difference-coded pair defaulting to the previous vertex. False, appending
// nothing, when the model's budget cannot take the room.
bool read_vertices(BitReader& reader, const LwHeader& h, bool raw_only, cad::EntitySink& sink) {
  if (h.point_count == 0) return true;
  const float z = static_cast<float>(h.elevation);
  double x = reader.read_rd();
  double y = reader.read_rd();
  if (!sink.reserve_points(1 + fitting_count(reader, h.point_count - 1,
                                             raw_only ? kMinRdPointBits : kMinDdPointBits))) {
    return false;
  }
  std::vector<cad::Point3f>& pool = sink.points();
  pool.push_back({static_cast<float>(x), static_cast<float>(y), z});
  for (std::uint32_t i = 1; i < h.point_count && !reader.has_error(); ++i) {
    if (raw_only) {
      x = reader.read_rd();
      y = reader.read_rd();
    } else {
      x = reader.read_dd(x);
      y = reader.read_dd(y);
    }
    pool.push_back({static_cast<float>(x), static_cast<float>(y), z});
  }
  return true;
}

std::vector<float> read_bulges(BitReader& reader, std::uint32_t count) {
  std::vector<float> bulges;
  bulges.reserve(fitting_count(reader, count, kMinBdBits));
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) {
    bulges.push_back(static_cast<float>(reader.read_bd()));
  }
  return bulges;
}

// Vertex identifiers (BL each) and widths (2BD each) are not kept.
void skip_ids_and_widths(BitReader& reader, const LwHeader& h) {
  for (std::uint32_t i = 0; i < h.vertex_id_count && !reader.has_error(); ++i) reader.read_bl();
  for (std::uint32_t i = 0; i < h.width_count && !reader.has_error(); ++i) reader.read_2bd();
}

}  // namespace

DecodeOutcome EntityDecoder::decode_lw_polyline(const cad::Entity& tmpl, cad::EntitySink& sink,
                                                const VersionFeatures& version) {
  const LwTrace trace{reader_.position(), reader_.limit()};
  LwHeader h;
  h.flag = reader_.read_bs();
  if (h.flag & kFlagConstantWidth) reader_.read_bd();
  if (h.flag & kFlagElevation) h.elevation = reader_.read_bd();
  if (h.flag & kFlagThickness) reader_.read_bd();  // a BD, not a BT
  if (h.flag & kFlagExtrusion) h.extrusion = reader_.read_3bd();
  h.point_count = reader_.read_bl();
  if (reader_.has_error() || h.point_count > kMaxCount) {
    return log_count_failure(reader_.has_error() ? DecodeOutcome::point_count_unread
                                                 : DecodeOutcome::point_count_out_of_range,
                             trace, reader_);
  }
  if (h.flag & kFlagBulges) h.bulge_count = reader_.read_bl();
  if (version.from_r2010 && (h.flag & kFlagVertexIds)) h.vertex_id_count = reader_.read_bl();
  if (h.flag & kFlagWidths) h.width_count = reader_.read_bl();
  if (h.bulge_count > kMaxCount || h.vertex_id_count > kMaxCount || h.width_count > kMaxCount) {
    return log_body_failure(DecodeOutcome::count_out_of_range, h, trace, reader_);
  }
  PoolRun run(sink);
  if (!read_vertices(reader_, h, !version.from_r2000, sink)) return DecodeOutcome::over_budget;
  std::vector<float> bulges = read_bulges(reader_, h.bulge_count);
  skip_ids_and_widths(reader_, h);
  if (reader_.has_error() || h.point_count == 0) {
    return log_body_failure(
        reader_.has_error() ? DecodeOutcome::read_past_end : DecodeOutcome::empty, h, trace,
        reader_);
  }
  const std::span<cad::Point3f> points = run.points();
  for (const cad::Point3f& p : points) {
    if (usable(p)) continue;
    if (take_reject_log_slot(rejects_logged, 5)) {
      debug_log("[DWG LWPOLYLINE_REJECT] handle=%lld num_points=%zu\n",
                static_cast<long long>(tmpl.handle), static_cast<std::size_t>(h.point_count));
    }
    return DecodeOutcome::implausible_value;
  }
  if (!is_default_extrusion(h.extrusion.x, h.extrusion.y, h.extrusion.z)) {
    const OcsFrame frame = ocs_from_extrusion(h.extrusion.x, h.extrusion.y, h.extrusion.z);
    for (cad::Point3f& p : points) p = ocs_transform(p.x, p.y, p.z, frame);
  }
  run.keep();
  add_pool_polyline(cad::GeometryKind::lw_polyline, tmpl, sink, run.first(), points.size(),
                    {std::move(bulges), (h.flag & kFlagClosed) != 0});
  return DecodeOutcome::decoded;
}

}  // namespace dwg
