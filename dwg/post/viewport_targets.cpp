/*
 * Moves viewport view targets whose Y lies far from the model-space entities the viewport shows.
 * The constructor maps each layout index to an entity viewport and picks the first non-entity
 * viewport as the default. run measures each viewport's Y extent over the top-level model-space
 * entities, stores that viewport index on each such entity, and then corrects each viewport once.
 * A correction needs at least 3 measured entities, an offset beyond one million and a positive
 * view_ratio. Only the Y of the centre and target changes.
 */
#include "dwg/post/viewport_targets.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "dwg/bits/debug_log.h"

namespace dwg {

namespace {

// A target Y offset at or below this is kept.
constexpr float kMaxTargetOffset = 1000000.0f;
// Fewer measured entities than this leave the viewport as it is.
constexpr std::uint64_t kMinEntitiesForCorrection = 3;

// The Y range and number of measured entities for one viewport.
struct ViewportExtent {
  float min_y = 0.0f;
  float max_y = 0.0f;
  bool seen = false;
  std::uint64_t entity_count = 0;
};

class ViewportTargets {
 public:
  explicit ViewportTargets(PostInputs& inputs)
      : entities_(inputs.sink.entities()),
        viewports_(inputs.sink.viewports()),
        extents_(viewports_.size()) {
    for (std::size_t v = 0; v < viewports_.size(); ++v) {
      const cad::Viewport& viewport = viewports_[v];
      const auto index = static_cast<std::int32_t>(v);
      if (viewport.is_entity && viewport.layout_index >= 0) {
        // A later entity viewport for the same layout replaces an earlier one.
        layout_viewport_[viewport.layout_index] = index;
      }
      // Only the first non-entity viewport becomes the default.
      if (!viewport.is_entity && default_viewport_ < 0) default_viewport_ = index;
    }
  }

  void run() {
    for (const cad::Entity& entity : entities_) {
      const std::int32_t v = viewport_of(entity);
      if (v >= 0) widen(extents_[static_cast<std::size_t>(v)], entity.bounds);
    }
    for (cad::Entity& entity : entities_) {
      const std::int32_t v = viewport_of(entity);
      if (v >= 0) entity.viewport_index = v;
    }
    // Once each: the extents are complete, and a corrected target has no
    // offset left.
    for (std::size_t v = 0; v < extents_.size(); ++v) correct(static_cast<std::int32_t>(v));
  }

 private:
  // The viewport of a top-level model-space entity, -1 for other entities.
  std::int32_t viewport_of(const cad::Entity& entity) const {
    if (entity.in_block || entity.space != cad::kModelSpace) return -1;
    std::int32_t v = default_viewport_;
    // The layout's viewport, when one exists, replaces the default.
    if (entity.layout_index >= 0) {
      const auto found = layout_viewport_.find(entity.layout_index);
      if (found != layout_viewport_.end()) v = found->second;
    }
    return v >= 0 && static_cast<std::size_t>(v) < viewports_.size() ? v : -1;
  }

  static void widen(ViewportExtent& extent, const cad::BoundingBox& bounds) {
    // Boxes with min.x above max.x, or a non-finite x, are not measured or counted. Y is not
    // checked.
    if (bounds.min.x > bounds.max.x || !std::isfinite(bounds.min.x) ||
        !std::isfinite(bounds.max.x)) {
      return;
    }
    if (!extent.seen) {
      extent.seen = true;
      extent.min_y = bounds.min.y;
      extent.max_y = bounds.max.y;
    } else {
      extent.min_y = std::min(extent.min_y, bounds.min.y);
      extent.max_y = std::max(extent.max_y, bounds.max.y);
    }
    ++extent.entity_count;
  }

  void correct(std::int32_t v) {
    const ViewportExtent& extent = extents_[static_cast<std::size_t>(v)];
    if (!extent.seen || extent.entity_count < kMinEntitiesForCorrection) return;
    cad::Viewport& viewport = viewports_[static_cast<std::size_t>(v)];
    // For example, entities spanning Y from -10 to 30 give a centre of 10. A target at 2000000 is
    // then off by -1999990 and is moved to 10.
    const float centre = (extent.max_y + extent.min_y) * 0.5f;
    const float old = viewport.view_target.y;
    const float offset = centre - old;
    // Written as negated comparisons, so a NaN offset or ratio also skips the correction.
    if (!(std::fabs(offset) > kMaxTargetOffset) || !(viewport.view_ratio > 0.0f)) return;
    debug_log("[DWG] viewport %d target Y corrected: %.1f -> %.1f (offset %.1f, entities %zu)\n", v,
              static_cast<double>(old), static_cast<double>(centre), static_cast<double>(offset),
              static_cast<std::size_t>(extent.entity_count));
    viewport.view_center.y = centre;
    viewport.view_target.y = centre;
  }

  std::vector<cad::Entity>& entities_;
  std::vector<cad::Viewport>& viewports_;
  std::vector<ViewportExtent> extents_;
  std::unordered_map<std::int32_t, std::int32_t> layout_viewport_;
  std::int32_t default_viewport_ = -1;
};

}  // namespace

void correct_viewport_targets(PostInputs& inputs) {
  ViewportTargets(inputs).run();
}

}  // namespace dwg
