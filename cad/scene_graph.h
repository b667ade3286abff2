/*
 * Declares the in-memory store for one drawing. SceneData gathers the entities, a shared point
 * pool, the layer, linetype, text style, block, viewport and layout tables, diagnostics,
 * name-to-index maps for four of those tables, drawing info and a model budget. SceneGraph owns
 * one SceneData through a pointer and serves it through its interfaces: the adding and lookup
 * calls marked EntitySink used while a drawing is read, the mutable and read-only table views of
 * PostProcessSink, and the read-only points, linetypes and layer lookup of SceneDataProvider.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cad/bounding_box.h"
#include "cad/color.h"
#include "cad/diagnostic.h"
#include "cad/entity.h"
#include "cad/entity_sink.h"
#include "cad/geometry.h"
#include "cad/model_budget.h"
#include "cad/point3f.h"
#include "cad/post_process_sink.h"
#include "cad/records.h"
#include "cad/scene_data_provider.h"

namespace cad {

using NameIndex = std::unordered_map<std::string, std::int32_t>;

// Everything one drawing holds. Records name one another by index.
struct SceneData {
  std::vector<Entity> entities;
  // Whenever this vector grows it may move its storage, and references or pointers into it taken
  // before that become invalid.
  std::vector<Point3f> points;
  std::vector<Layer> layers;
  std::vector<Linetype> linetypes;
  std::vector<TextStyle> text_styles;
  std::vector<Block> blocks;
  std::vector<Viewport> viewports;
  std::vector<Layout> layouts;
  std::vector<Diagnostic> diagnostics;
  NameIndex layers_by_name;  // exact, case-sensitive names; latest add wins
  NameIndex linetypes_by_name;
  NameIndex text_styles_by_name;
  NameIndex blocks_by_name;
  DrawingInfo info;
  ModelBudget budget;
};

// The in-memory drawing of one conversion. Nothing is ever removed from it.
class SceneGraph final : public PostProcessSink, public SceneDataProvider {
 public:
  SceneGraph();
  ~SceneGraph() override;
  // With copying deleted and a destructor declared, no move operations are declared implicitly
  // either, so a SceneGraph can be neither copied nor moved.
  SceneGraph(const SceneGraph&) = delete;
  SceneGraph& operator=(const SceneGraph&) = delete;

  // EntitySink
  std::int32_t add_entity(Entity&& entity) override;
  std::int32_t add_points(const Point3f* points, std::uint64_t count) override;
  bool reserve_points(std::uint64_t count) override;
  std::vector<Point3f>& points() override;
  const std::vector<Entity>& entities() const override;
  std::uint64_t entity_count() const override;
  std::int32_t add_layer(Layer&& layer) override;
  std::int32_t add_linetype(Linetype&& linetype) override;
  std::int32_t add_text_style(TextStyle&& style) override;
  std::int32_t add_block(Block&& block) override;
  std::int32_t add_viewport(Viewport&& viewport) override;
  std::int32_t add_layout(Layout&& layout) override;
  void add_diagnostic(Diagnostic&& diagnostic) override;
  std::int32_t find_or_add_layer(const std::string& name) override;
  bool set_layer(std::int32_t index, const Layer& layer) override;
  std::int32_t find_block(const std::string& name) const override;
  std::int32_t find_linetype(const std::string& name) const override;
  std::int32_t find_text_style(const std::string& name) const override;
  DrawingInfo& drawing_info() override;
  void reserve(std::uint64_t entity_count, std::uint64_t point_count) override;
  void limit_model(std::uint64_t bytes) override;
  std::uint64_t entities_refused() const override;
  std::uint64_t model_bytes() const override;

  // PostProcessSink
  std::vector<Entity>& entities() override;
  const std::vector<Block>& blocks() const override;
  std::vector<Block>& blocks() override;
  const std::vector<Layout>& layouts() const override;
  std::vector<Layout>& layouts() override;
  const std::vector<Viewport>& viewports() const override;
  std::vector<Viewport>& viewports() override;
  const std::vector<Layer>& layers() const override;
  const std::vector<TextStyle>& text_styles() const override;
  const std::vector<Diagnostic>& diagnostics() const override;

  // SceneDataProvider
  const std::vector<Point3f>& points() const override;
  const std::vector<Linetype>& linetypes() const override;
  std::int32_t find_layer(const std::string& name) const override;

  // A non-virtual const overload of the drawing_info override, for callers holding a const graph.
  const DrawingInfo& drawing_info() const;

 private:
  // The only data member: every table and index lives in this one SceneData.
  std::unique_ptr<SceneData> data_;
};

}  // namespace cad
