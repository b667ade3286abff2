#pragma once

#include <cstdint>
#include <limits>

#include "cad/entity.h"

namespace cad {

// The bytes the drawing model may still take, charged with what is added:
// entity records with their payloads, and pool points. What it refuses is
// not added but counted, one per entity. Unlimited until limited.
class ModelBudget {
 public:
  void limit(std::uint64_t bytes) { left_ = bytes; }

  // Takes `bytes` when they fit with `transient` more held for a moment (a
  // vector's old copy while it grows); false, taking nothing and counting one
  // entity refused, when they do not.
  bool take(std::uint64_t bytes, std::uint64_t transient);

  std::uint64_t refused() const { return refused_; }
  std::uint64_t taken() const { return taken_; }

 private:
  std::uint64_t left_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t taken_ = 0;
  std::uint64_t refused_ = 0;
};

// What one entity costs the model: its record, the parse's records of it
// (its handle and owner by index), and the heap its payload holds.
std::uint64_t entity_cost(const Entity& entity);

// The first pool point of an entity that keeps its vertices in the pool; 0
// for the others. Negative when the pool refused its points.
std::int64_t first_pool_point(const Entity& entity);

}  // namespace cad
