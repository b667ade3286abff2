/*
 * A read-only interface that a finished drawing implements for its consumers: each accessor
 * returns a const reference to a stored record vector, and the find functions map a name to an
 * index into those vectors.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cad/entity.h"
#include "cad/point3f.h"
#include "cad/records.h"

namespace cad {

// Read-only view of a finished drawing, for consumers such as the writer.
class SceneDataProvider {
 public:
  // Virtual, so that deleting through this interface runs the implementing class's destructor.
  virtual ~SceneDataProvider() = default;

  virtual const std::vector<Entity>& entities() const = 0;
  virtual const std::vector<Point3f>& points() const = 0;
  virtual const std::vector<Layer>& layers() const = 0;
  virtual const std::vector<Linetype>& linetypes() const = 0;
  virtual const std::vector<TextStyle>& text_styles() const = 0;
  virtual const std::vector<Block>& blocks() const = 0;
  virtual const std::vector<Viewport>& viewports() const = 0;
  // SceneGraph answers these with an exact, case-sensitive map lookup and returns −1 when no
  // record has the name.
  virtual std::int32_t find_layer(const std::string& name) const = 0;
  virtual std::int32_t find_block(const std::string& name) const = 0;
};

}  // namespace cad
