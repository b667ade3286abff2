/*
 * Maps each decode outcome to the text that reject debug lines print, indexing a table by the
 * enumerator's value; the static_assert ties the table's size to the last enumerator.
 */
#include "dwg/entities/decode_outcome.h"

#include <array>
#include <cstddef>

namespace dwg {

namespace {

// In the enumerators' order.
constexpr std::array<const char*, 8> kOutcomeReasons = {
    "decoded",      "num_points",     "num_points_bounds", "bulge_width_bounds",
    "reader_error", "empty_vertices", "implausible_value", "over_budget",
};
static_assert(kOutcomeReasons.size() == static_cast<std::size_t>(DecodeOutcome::over_budget) + 1);

}  // namespace

const char* decode_outcome_reason(DecodeOutcome outcome) {
  return kOutcomeReasons[static_cast<std::size_t>(outcome)];
}

}  // namespace dwg
