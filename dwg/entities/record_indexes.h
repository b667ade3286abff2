#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

// The object loop's dense records of entities and objects.
namespace dwg {

// Entity index -> handle of the object the entity was read from, held densely
// by index: the indices are those of the drawing's entities.
class EntityHandleIndex {
 public:
  void reserve(std::size_t count) { handles_.reserve(count); }

  // Records (or replaces) the handle of the entity at `index`.
  void set(std::uint64_t index, std::uint64_t handle) {
    if (index >= handles_.size()) handles_.resize(index + 1, kNone);
    if (handles_[index] == kNone) ++recorded_;
    handles_[index] = handle;
  }

  // The handle of the entity at `index`; throws std::out_of_range when none
  // is recorded.
  std::uint64_t at(std::uint64_t index) const {
    if (index >= handles_.size() || handles_[index] == kNone) {
      throw std::out_of_range("no handle recorded for the entity");
    }
    return handles_[index];
  }

  std::size_t size() const { return recorded_; }
  bool empty() const { return recorded_ == 0; }

  // Visits (index, handle) of the recorded entities below `count`, in
  // ascending index order.
  template <typename Visit>
  void for_each(std::size_t count, Visit visit) const {
    const std::size_t end = count < handles_.size() ? count : handles_.size();
    for (std::size_t i = 0; i < end; ++i) {
      if (handles_[i] != kNone) visit(i, handles_[i]);
    }
  }

 private:
  // No object handle reaches it: a map's handles sum 32-bit steps.
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::vector<std::uint64_t> handles_;
  std::size_t recorded_ = 0;
};

// Object handle -> type code, kept sorted by handle. The object loop visits
// handles in ascending order, so its records append.
class HandleTypeIndex {
 public:
  void reserve(std::size_t count) { entries_.reserve(count); }

  // Records (or replaces) the type of `handle`.
  void set(std::uint64_t handle, std::int32_t type) {
    if (entries_.empty() || handle > entries_.back().first) {
      entries_.emplace_back(handle, type);
      return;
    }
    const auto at = lower_bound(handle);
    if (at != entries_.end() && at->first == handle) {
      entries_[static_cast<std::size_t>(at - entries_.begin())].second = type;
    } else {
      entries_.emplace(at, handle, type);
    }
  }

  // The type recorded for `handle`, null when none is.
  const std::int32_t* find(std::uint64_t handle) const {
    const auto at = lower_bound(handle);
    return at != entries_.end() && at->first == handle ? &at->second : nullptr;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  using Entry = std::pair<std::uint64_t, std::int32_t>;

  std::vector<Entry>::const_iterator lower_bound(std::uint64_t handle) const {
    return std::lower_bound(entries_.begin(), entries_.end(), handle,
                            [](const Entry& entry, std::uint64_t h) { return entry.first < h; });
  }

  std::vector<Entry> entries_;
};

}  // namespace dwg
