/*
 * Prices entities for the drawing model's ModelBudget and keeps its balance. entity_cost adds the
 * fixed record size and the parse's per-entity records to the heap owned by the entity's active
 * geometry, which std::visit hands to whichever heap_of overload matches it. take deducts each
 * cost until the limit is reached and counts what it refuses. first_pool_point reads the pool
 * offset from the kinds that keep their vertices in the point pool.
 */
#include "cad/model_budget.h"

#include <string>
#include <vector>

namespace cad {

namespace {

// The parse's records of one entity: its handle and its owner by entity index.
constexpr std::uint64_t kParseRecordBytes = 2 * sizeof(std::uint64_t);

template <typename T>
std::uint64_t heap_of(const std::vector<T>& items) {
  // Capacity rather than size, because reserved but unused slots are allocated too.
  return items.capacity() * sizeof(T);
}

std::uint64_t heap_of(const std::string& text) {
  // Short strings live in the string itself.
  return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

std::uint64_t heap_of(const PolylineGeometry& polyline) {
  return heap_of(polyline.bulges);
}

std::uint64_t heap_of(const SplineGeometry& spline) {
  return heap_of(spline.control_points) + heap_of(spline.fit_points) + heap_of(spline.knots) +
         heap_of(spline.weights);
}

std::uint64_t heap_of(const TextGeometry& text) {
  return heap_of(text.text) + heap_of(text.tag);
}

std::uint64_t heap_of(const DimensionGeometry& dimension) {
  return heap_of(dimension.text);
}

std::uint64_t heap_of(const HatchGeometry& hatch) {
  std::uint64_t bytes = heap_of(hatch.pattern_name) + heap_of(hatch.gradient_name) +
                        heap_of(hatch.gradient_colors) + heap_of(hatch.loops);
  // The loop vector is counted once above; each loop's own edge and value vectors are added here.
  for (const HatchLoop& loop : hatch.loops) bytes += heap_of(loop.edges) + heap_of(loop.values);
  return bytes;
}

std::uint64_t heap_of(const InsertGeometry& insert) {
  std::uint64_t bytes = heap_of(insert.attributes);
  for (const AttributeRef& attribute : insert.attributes) {
    bytes += heap_of(attribute.tag) + heap_of(attribute.value);
  }
  return bytes;
}

std::uint64_t heap_of(const MLineGeometry& mline) {
  return heap_of(mline.line_offsets) + heap_of(mline.line_colors);
}

std::uint64_t heap_of(const MultiLeaderGeometry& leader) {
  return heap_of(leader.text) + heap_of(leader.leader_point_counts);
}

// Records without heap of their own.
template <typename Record>
std::uint64_t heap_of(const Record&) {
  // As a template this is a worse match than the non-template overloads above, so it is chosen
  // only for payload types without one.
  return 0;
}

template <typename Record>
std::uint64_t heap_of(const HeapPayload<Record>& boxed) {
  // A boxed payload costs its own allocation plus whatever heap the record holds; an empty box
  // costs nothing.
  return boxed.get() != nullptr ? sizeof(Record) + heap_of(*boxed.get()) : 0;
}

}  // namespace

bool ModelBudget::take(std::uint64_t bytes, std::uint64_t transient) {
  // Testing bytes first keeps left_ − bytes from wrapping; with 100 left, 60 bytes and 50
  // transient the request is refused, since 50 > 40. The transient amount is only checked, never
  // deducted.
  if (bytes > left_ || transient > left_ - bytes) {
    ++refused_;
    return false;
  }
  left_ -= bytes;
  taken_ += bytes;
  return true;
}

std::uint64_t entity_cost(const Entity& entity) {
  return sizeof(Entity) + kParseRecordBytes +
         std::visit([](const auto& stored) { return heap_of(stored); }, entity.geometry);
}

std::int64_t first_pool_point(const Entity& entity) {
  if (const PolylineGeometry* polyline = entity.polyline()) return polyline->first_point;
  if (const auto* leader = entity.payload<GeometryKind::leader>()) return leader->first_point;
  if (const auto* mline = entity.payload<GeometryKind::mline>()) return mline->first_point;
  if (const auto* multileader = entity.payload<GeometryKind::multileader>()) {
    return multileader->first_point;
  }
  // The checks are tried in order; kinds without pool vertices report 0, which add_entity treats
  // as accepted.
  return 0;
}

}  // namespace cad
