/*
 * Defines the codec's value type as a variant of null, numbers, strings, typed number arrays,
 * lists and maps, along with an ordering that lets values serve as map keys. EncodableValue adds a
 * null check and integer widening on top of the variant. EncodableValueLess gives the strict
 * ordering that EncodableMap needs, recursing through nested lists and maps with the same
 * comparator.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace flutter {

class EncodableValue;

// Orders values by kind, then by content. A named comparator, because the
// comparison operators of a recursive variant do not resolve under C++20.
struct EncodableValueLess {
  bool operator()(const EncodableValue& lhs, const EncodableValue& rhs) const;
};

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue, EncodableValueLess>;

using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, std::vector<uint8_t>,
                 std::vector<int32_t>, std::vector<int64_t>, std::vector<double>, EncodableList,
                 EncodableMap, std::vector<float>>;

// A value of the standard message codec.
class EncodableValue : public EncodableVariant {
 public:
  using EncodableVariant::EncodableVariant;

  EncodableValue() = default;
  // Stores the text as a std::string alternative.
  explicit EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

  // The value of an int32 or int64; 0 for anything else.
  int64_t LongValue() const {
    // An int32 is widened to int64, so both integer kinds read the same here.
    if (const auto* value = std::get_if<int32_t>(this)) return *value;
    if (const auto* value = std::get_if<int64_t>(this)) return *value;
    return 0;
  }
};

inline bool EncodableValueLess::operator()(const EncodableValue& lhs,
                                           const EncodableValue& rhs) const {
  // Values of different kinds order by variant index, whatever their contents: int32 5 sorts
  // before int64 3 because index 2 is below index 3.
  if (lhs.index() != rhs.index()) return lhs.index() < rhs.index();
  if (const auto* list = std::get_if<EncodableList>(&lhs)) {
    const auto& other = std::get<EncodableList>(rhs);
    // Lists compare element by element with this same order, so [1] sorts before [1, 2] because it
    // is a shorter prefix.
    return std::lexicographical_compare(list->begin(), list->end(), other.begin(), other.end(),
                                        *this);
  }
  if (const auto* map = std::get_if<EncodableMap>(&lhs)) {
    const auto& other = std::get<EncodableMap>(rhs);
    return std::lexicographical_compare(map->begin(), map->end(), other.begin(), other.end(),
                                        [this](const auto& left, const auto& right) {
                                          // Map entries compare by key first and then by value, so
                                          // two maps with equal keys are ordered by their values.
                                          if ((*this)(left.first, right.first)) return true;
                                          if ((*this)(right.first, left.first)) return false;
                                          return (*this)(left.second, right.second);
                                        });
  }
  return std::visit(
      [&rhs](const auto& value) {
        using Alternative = std::decay_t<decltype(value)>;
        // Keeps < from being instantiated for lists and maps; both of those cases have already
        // returned above.
        if constexpr (std::is_same_v<Alternative, EncodableList> ||
                      std::is_same_v<Alternative, EncodableMap>) {
          return false;
        } else {
          return value < std::get<Alternative>(rhs);
        }
      },
      static_cast<const EncodableVariant&>(lhs));
}

}  // namespace flutter
