#pragma once

#include <cstdint>

namespace dwg {

// What decoding one object gave: its entities, or the reason it gave none.
enum class DecodeOutcome : std::uint8_t {
  decoded,
  point_count_unread,  // the data ends before the point count
  point_count_out_of_range,
  count_out_of_range,  // another count: more items than the limit or the data hold
  read_past_end,
  empty,              // no vertex or ring to draw
  implausible_value,  // a coordinate, radius, ratio or angle out of its range
  over_budget,        // the model's budget refused it, and counted it
};

// The outcome as the reject debug lines name it.
const char* decode_outcome_reason(DecodeOutcome outcome);

}  // namespace dwg
