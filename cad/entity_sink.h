#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cad/diagnostic.h"
#include "cad/entity.h"
#include "cad/point3f.h"
#include "cad/records.h"

namespace cad {

// What the decoders use to add to and look up in the drawing. Adds return the
// new element's index (the first new point's for add_points); finds return -1
// when absent. The model's bytes may be budgeted: an add the budget cannot
// take returns -1, adds nothing and counts one entity refused; so does an
// entity over points the pool refused (its first point -1), whose refusal
// counted it.
class EntitySink {
 public:
  virtual ~EntitySink() = default;

  virtual std::int32_t add_entity(Entity&& entity) = 0;
  virtual std::int32_t add_points(const Point3f* points, std::uint64_t count) = 0;
  // Room in the point pool for `count` more points, taken from the budget;
  // false when it cannot take them.
  virtual bool reserve_points(std::uint64_t count) = 0;
  virtual std::vector<Point3f>& points() = 0;
  virtual const std::vector<Entity>& entities() const = 0;
  virtual std::uint64_t entity_count() const = 0;
  virtual std::int32_t add_layer(Layer&& layer) = 0;
  virtual std::int32_t add_linetype(Linetype&& linetype) = 0;
  virtual std::int32_t add_text_style(TextStyle&& style) = 0;
  virtual std::int32_t add_block(Block&& block) = 0;
  virtual std::int32_t add_viewport(Viewport&& viewport) = 0;
  virtual std::int32_t add_layout(Layout&& layout) = 0;
  virtual void add_diagnostic(Diagnostic&& diagnostic) = 0;
  virtual std::int32_t find_or_add_layer(const std::string& name) = 0;
  // False, changing nothing, when index is out of range; the name map is
  // not touched.
  virtual bool set_layer(std::int32_t index, const Layer& layer) = 0;
  virtual std::int32_t find_block(const std::string& name) const = 0;
  virtual std::int32_t find_linetype(const std::string& name) const = 0;
  virtual std::int32_t find_text_style(const std::string& name) const = 0;
  virtual DrawingInfo& drawing_info() = 0;
  virtual void reserve(std::uint64_t entity_count, std::uint64_t point_count) = 0;
  // Budgets the bytes the model may still take from now on.
  virtual void limit_model(std::uint64_t bytes) = 0;
  // Entities the budget refused, and the bytes it took.
  virtual std::uint64_t entities_refused() const = 0;
  virtual std::uint64_t model_bytes() const = 0;
};

}  // namespace cad
