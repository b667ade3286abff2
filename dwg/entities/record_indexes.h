#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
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

// Object handle -> type code, kept sorted by handle, handles and types in
// vectors of their own so that a record takes 12 bytes. The object loop
// visits handles in ascending order, so its records append.
class HandleTypeIndex {
 public:
  // The bytes one record takes.
  static constexpr std::size_t kRecordBytes = sizeof(std::uint64_t) + sizeof(std::int32_t);

  void reserve(std::size_t count) {
    handles_.reserve(count);
    types_.reserve(count);
  }

  // Records (or replaces) the type of `handle`.
  void set(std::uint64_t handle, std::int32_t type) {
    if (handles_.empty() || handle > handles_.back()) {
      handles_.push_back(handle);
      types_.push_back(type);
      return;
    }
    const auto at = position(handle);
    if (at < handles_.size() && handles_[at] == handle) {
      types_[at] = type;
    } else {
      handles_.insert(handles_.begin() + static_cast<std::ptrdiff_t>(at), handle);
      types_.insert(types_.begin() + static_cast<std::ptrdiff_t>(at), type);
    }
  }

  // The type recorded for `handle`, null when none is.
  const std::int32_t* find(std::uint64_t handle) const {
    const std::size_t at = position(handle);
    return at < handles_.size() && handles_[at] == handle ? &types_[at] : nullptr;
  }

  std::size_t size() const { return handles_.size(); }
  bool empty() const { return handles_.empty(); }

 private:
  std::size_t position(std::uint64_t handle) const {
    return static_cast<std::size_t>(std::lower_bound(handles_.begin(), handles_.end(), handle) -
                                    handles_.begin());
  }

  std::vector<std::uint64_t> handles_;
  std::vector<std::int32_t> types_;
};

}  // namespace dwg
