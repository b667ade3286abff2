/*
 * Extends EntitySink with in-place access for post-processing: mutable and const accessors for
 * entities, blocks, layouts and viewports, and read-only ones for layers, text styles and
 * diagnostics. The using-declaration keeps the base class's entities() overload visible beside the
 * mutable one declared here.
 */
#pragma once

#include <vector>

#include "cad/entity_sink.h"

namespace cad {

// What post-processing uses: the sink plus in-place access to the records.
class PostProcessSink : public EntitySink {
 public:
  using EntitySink::entities;

  virtual std::vector<Entity>& entities() = 0;
  virtual const std::vector<Block>& blocks() const = 0;
  virtual std::vector<Block>& blocks() = 0;
  virtual const std::vector<Layout>& layouts() const = 0;
  virtual std::vector<Layout>& layouts() = 0;
  virtual const std::vector<Viewport>& viewports() const = 0;
  virtual std::vector<Viewport>& viewports() = 0;
  virtual const std::vector<Layer>& layers() const = 0;
  virtual const std::vector<TextStyle>& text_styles() const = 0;
  virtual const std::vector<Diagnostic>& diagnostics() const = 0;
};

}  // namespace cad
