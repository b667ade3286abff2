// Hatch decoder: one hatch entity with a closed ring per boundary path.
#include "dwg/bits/debug_log.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/geometry_helpers.h"
#include "dwg/entities/hatch_reading.h"
#include "dwg/entities/reject_log.h"

namespace dwg {

namespace {

constexpr std::int32_t kHatchRejectLogLimit = 10;

// Rejects logged per process, advanced whether or not debug output is on.
RejectLogCounter hatch_rejects_logged{0};

// Everything of the hatch after the common entity data, up to the seeds.
HatchFailure read_hatch(BitReader& reader, const VersionFeatures& version,
                        cad::HatchGeometry& hatch, cad::BoundingBox& bounds) {
  if (version.from_r2004) {
    const HatchFailure failure = read_hatch_gradient(reader, version, hatch);
    if (failure != HatchFailure::none) return failure;
  }
  reader.read_bd();  // elevation
  const Vec3d extrusion = reader.read_3bd();
  const OcsPlacement placement(extrusion);
  hatch.use_ocs = placement.use_ocs;
  hatch.frame = placement.frame;
  hatch.pattern_name = reader.read_text();
  hatch.solid_fill = reader.read_b();
  reader.read_b();  // associative
  HatchBoundary boundary;
  HatchFailure failure = read_hatch_boundary(reader, version, hatch, boundary);
  if (failure == HatchFailure::none && reader.has_error()) failure = HatchFailure::tail;
  if (failure == HatchFailure::none) {
    failure = read_hatch_pattern(reader, boundary.has_derived_path, hatch);
  }
  hatch.loops = std::move(boundary.loops);
  bounds = boundary.bounds;
  return failure;
}

}  // namespace

DecodeOutcome EntityDecoder::decode_hatch(const cad::Entity& tmpl, cad::EntitySink& sink,
                                          const VersionFeatures& version) {
  const std::uint64_t start = reader_.position();
  const std::uint64_t limit = reader_.limit();
  cad::HatchGeometry hatch;
  cad::BoundingBox bounds;
  const HatchFailure failure = read_hatch(reader_, version, hatch, bounds);
  if (failure != HatchFailure::none) {
    if (failure != HatchFailure::spline_overflow &&
        take_reject_log_slot(hatch_rejects_logged, kHatchRejectLogLimit)) {
      debug_log("[DWG HATCH] fail stage=%d start=%zu limit=%zu now=%zu\n",
                static_cast<int>(failure), static_cast<std::size_t>(start),
                static_cast<std::size_t>(limit), static_cast<std::size_t>(reader_.position()));
    }
    // Every stage fails on a read past the end or on a count beyond its limit.
    return reader_.has_error() ? DecodeOutcome::read_past_end : DecodeOutcome::count_out_of_range;
  }
  if (hatch.loops.empty()) return DecodeOutcome::empty;
  cad::Entity entity = tmpl;
  entity.set_geometry<cad::GeometryKind::hatch>(std::move(hatch));
  entity.bounds = bounds;
  sink.add_entity(std::move(entity));
  return DecodeOutcome::decoded;
}

}  // namespace dwg
