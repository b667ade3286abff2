/*
 * Stores the records of a drawing in a SceneData owned through a pointer, and grows them as
 * records are added. Entities and pool points are charged to the ModelBudget before they are
 * stored; a refusal appends nothing and returns −1. Layers, linetypes, text styles and blocks are
 * also kept in name maps whose values are indices into their vectors. The entity and point vectors
 * grow through reserve_advised, which advises huge pages on the new buffer and maps the part that
 * the moved records will fill.
 */
#include "cad/scene_graph.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "cad/huge_pages.h"

namespace cad {

namespace {

// Appends a record and returns its index (the former count).
template <typename T>
std::int32_t append(std::vector<T>& records, T&& record) {
  records.push_back(std::move(record));
  // Indices are narrowed to int32, so a store of more than INT32_MAX records would not index
  // correctly.
  return static_cast<std::int32_t>(records.size() - 1);
}

// Appends a named record and points the name map at it; when the map cannot
// grow the record is dropped again, so the drawing keeps its earlier content.
template <typename T>
std::int32_t append_named(std::vector<T>& records, NameIndex& by_name, T&& record) {
  const std::int32_t index = append(records, std::move(record));
  try {
    // The key is read from the stored record because the argument has already been moved from. A
    // duplicate name repoints the map to the newest record, and the older record stays in the
    // vector without a name lookup.
    by_name[records.back().name] = index;
  } catch (...) {
    // Removes the record just appended if the map insert throws, then rethrows, so the vector and
    // the map stay in step.
    records.pop_back();
    throw;
  }
  return index;
}

// Grows the capacity to `count` records, in huge pages where they fit; the
// pages the present records move into are mapped at once.
template <typename T>
void reserve_advised(std::vector<T>& records, std::uint64_t count) {
  // Never shrinks: a count at or below the current capacity leaves the vector as it is.
  if (count <= records.capacity()) return;
  std::vector<T> grown;
  grown.reserve(count);
  advise_huge_pages(grown.data(), grown.capacity() * sizeof(T));
  // Only the bytes the present records will occupy are populated; the rest of the capacity is only
  // advised.
  prepare_written_buffer(grown.data(), records.size() * sizeof(T));
  std::move(records.begin(), records.end(), std::back_inserter(grown));
  // The old buffer is released when grown goes out of scope with it.
  records.swap(grown);
}

std::int32_t find_in(const NameIndex& by_name, const std::string& name) {
  const auto it = by_name.find(name);
  return it == by_name.end() ? -1 : it->second;
}

}  // namespace

SceneGraph::SceneGraph() : data_(std::make_unique<SceneData>()) {}

SceneGraph::~SceneGraph() = default;

std::int32_t SceneGraph::add_entity(Entity&& entity) {
  std::vector<Entity>& entities = data_->entities;
  // An entity whose pool points were refused is dropped without calling take, so it is neither
  // charged nor counted as refused here.
  if (first_pool_point(entity) < 0) return -1;
  // A full vector moves to a larger one, holding both for a moment.
  const std::uint64_t moved =
      entities.size() == entities.capacity() ? entities.size() * sizeof(Entity) : 0;
  if (!data_->budget.take(entity_cost(entity), moved)) return -1;
  return append(entities, std::move(entity));
}

std::int32_t SceneGraph::add_points(const Point3f* points, std::uint64_t count) {
  auto& pool = data_->points;
  const auto first = static_cast<std::int32_t>(pool.size());
  // An empty run charges nothing and returns the index the next point would take.
  if (count == 0) return first;
  // The capacity is secured and charged first, so the insert below does not reallocate.
  if (!reserve_points(count)) return -1;
  pool.insert(pool.end(), points, points + count);
  return first;
}

bool SceneGraph::reserve_points(std::uint64_t count) {
  std::vector<Point3f>& pool = data_->points;
  // Written as capacity − size so that size + count cannot overflow.
  const bool grows = count > pool.capacity() - pool.size();
  // A refused reservation also raises the budget's refused count, which entities_refused reports.
  if (!data_->budget.take(count * sizeof(Point3f), grows ? pool.size() * sizeof(Point3f) : 0)) {
    return false;
  }
  // Capacity grows to at least twice the pool's size, so that a run of
  // appends moves the pool only a few times.
  if (grows) reserve_advised(pool, pool.size() + std::max<std::uint64_t>(pool.size(), count));
  return true;
}

std::vector<Point3f>& SceneGraph::points() {
  return data_->points;
}

const std::vector<Entity>& SceneGraph::entities() const {
  return data_->entities;
}

std::uint64_t SceneGraph::entity_count() const {
  return data_->entities.size();
}

std::int32_t SceneGraph::add_layer(Layer&& layer) {
  return append_named(data_->layers, data_->layers_by_name, std::move(layer));
}

std::int32_t SceneGraph::add_linetype(Linetype&& linetype) {
  return append_named(data_->linetypes, data_->linetypes_by_name, std::move(linetype));
}

std::int32_t SceneGraph::add_text_style(TextStyle&& style) {
  return append_named(data_->text_styles, data_->text_styles_by_name, std::move(style));
}

std::int32_t SceneGraph::add_block(Block&& block) {
  block.is_model_space = is_model_space_name(block.name);
  block.is_paper_space = is_paper_space_name(block.name);
  // Any name starting with '*' counts as anonymous, including the model and paper space names.
  block.is_anonymous = !block.name.empty() && block.name.front() == '*';
  return append_named(data_->blocks, data_->blocks_by_name, std::move(block));
}

std::int32_t SceneGraph::add_viewport(Viewport&& viewport) {
  return append(data_->viewports, std::move(viewport));
}

std::int32_t SceneGraph::add_layout(Layout&& layout) {
  return append(data_->layouts, std::move(layout));
}

void SceneGraph::add_diagnostic(Diagnostic&& diagnostic) {
  data_->diagnostics.push_back(std::move(diagnostic));
}

std::int32_t SceneGraph::find_or_add_layer(const std::string& name) {
  const std::int32_t found = find_layer(name);
  // The search is an exact match; when nothing matches, a layer with default fields is added under
  // this name.
  if (found >= 0) return found;
  Layer layer;
  layer.name = name;
  return add_layer(std::move(layer));
}

bool SceneGraph::set_layer(std::int32_t index, const Layer& layer) {
  auto& layers = data_->layers;
  if (index < 0 || static_cast<std::uint64_t>(index) >= layers.size()) return false;
  // Replaces the whole record, including its name, but leaves the name map unchanged, so
  // find_layer still maps the old name to this index.
  layers[static_cast<std::size_t>(index)] = layer;
  return true;
}

std::int32_t SceneGraph::find_block(const std::string& name) const {
  return find_in(data_->blocks_by_name, name);
}

std::int32_t SceneGraph::find_linetype(const std::string& name) const {
  return find_in(data_->linetypes_by_name, name);
}

std::int32_t SceneGraph::find_text_style(const std::string& name) const {
  return find_in(data_->text_styles_by_name, name);
}

DrawingInfo& SceneGraph::drawing_info() {
  return data_->info;
}

const DrawingInfo& SceneGraph::drawing_info() const {
  return data_->info;
}

// Reserving here is not charged to the budget; only later adds are.
void SceneGraph::reserve(std::uint64_t entity_count, std::uint64_t point_count) {
  reserve_advised(data_->entities, entity_count);
  reserve_advised(data_->points, point_count);
}

void SceneGraph::limit_model(std::uint64_t bytes) {
  // Sets the remaining allowance and leaves the bytes already taken unchanged, so a limit set
  // after adds starts a fresh remainder.
  data_->budget.limit(bytes);
}

std::uint64_t SceneGraph::entities_refused() const {
  return data_->budget.refused();
}

std::uint64_t SceneGraph::model_bytes() const {
  return data_->budget.taken();
}

std::vector<Entity>& SceneGraph::entities() {
  return data_->entities;
}

const std::vector<Block>& SceneGraph::blocks() const {
  return data_->blocks;
}

std::vector<Block>& SceneGraph::blocks() {
  return data_->blocks;
}

const std::vector<Layout>& SceneGraph::layouts() const {
  return data_->layouts;
}

std::vector<Layout>& SceneGraph::layouts() {
  return data_->layouts;
}

const std::vector<Viewport>& SceneGraph::viewports() const {
  return data_->viewports;
}

std::vector<Viewport>& SceneGraph::viewports() {
  return data_->viewports;
}

const std::vector<Layer>& SceneGraph::layers() const {
  return data_->layers;
}

const std::vector<TextStyle>& SceneGraph::text_styles() const {
  return data_->text_styles;
}

const std::vector<Diagnostic>& SceneGraph::diagnostics() const {
  return data_->diagnostics;
}

const std::vector<Point3f>& SceneGraph::points() const {
  return data_->points;
}

const std::vector<Linetype>& SceneGraph::linetypes() const {
  return data_->linetypes;
}

std::int32_t SceneGraph::find_layer(const std::string& name) const {
  return find_in(data_->layers_by_name, name);
}

}  // namespace cad
