#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// 64-bit key -> value in one open-addressed table, linear probing: no node
// per entry. The all-ones key, which marks a free slot, is held aside.
template <typename Value>
class FlatHandleMap {
 public:
  // The value of `key`, null when none is stored.
  const Value* find(std::uint64_t key) const {
    if (key == kFree) return top_ ? &*top_ : nullptr;
    if (slots_.empty()) return nullptr;
    for (std::size_t at = home(key);; at = (at + 1) & mask()) {
      if (slots_[at].first == key) return &slots_[at].second;
      if (slots_[at].first == kFree) return nullptr;
    }
  }

  // Stores `value` under `key`, replacing an earlier one.
  void set(std::uint64_t key, const Value& value) { slot(key) = value; }

  // Stores `value` under `key` unless one is there; true when stored.
  bool insert(std::uint64_t key, const Value& value) {
    const std::size_t before = size_;
    Value& stored = slot(key);
    if (size_ == before) return false;
    stored = value;
    return true;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  static constexpr std::uint64_t kFree = ~std::uint64_t{0};
  static constexpr std::size_t kMinSlots = 16;

  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask();
  }

  // The value slot of `key`, added (and counted) when new.
  Value& slot(std::uint64_t key) {
    if (key == kFree) {
      if (!top_) {
        top_.emplace();
        ++size_;
      }
      return *top_;
    }
    // At most three quarters full.
    if (4 * (size_ + 1) > 3 * slots_.size()) grow();
    std::size_t at = home(key);
    while (slots_[at].first != key && slots_[at].first != kFree) at = (at + 1) & mask();
    if (slots_[at].first == kFree) {
      slots_[at].first = key;
      ++size_;
    }
    return slots_[at].second;
  }

  void grow() {
    std::vector<std::pair<std::uint64_t, Value>> old(slots_.empty() ? kMinSlots : 2 * slots_.size(),
                                                     {kFree, Value{}});
    old.swap(slots_);
    for (auto& [key, value] : old) {
      if (key == kFree) continue;
      std::size_t at = home(key);
      while (slots_[at].first != kFree) at = (at + 1) & mask();
      slots_[at] = {key, std::move(value)};
    }
  }

  std::vector<std::pair<std::uint64_t, Value>> slots_;
  std::optional<Value> top_;
  std::size_t size_ = 0;
};

}  // namespace dwg
