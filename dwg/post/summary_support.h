#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "cad/diagnostic.h"
#include "cad/entity_sink.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// Object types and class names by handle and type, as the summary needs them.
class SummaryLookup {
 public:
  SummaryLookup(const ParserState& state, const LoopCounters& counters)
      : state_(state), counters_(counters) {}

  // The type the loop recorded, else the type of the object framed at the
  // handle's mapped offset, else 0.
  std::int32_t object_type(std::uint64_t handle) const;
  // The DXF name of the class of `type`; empty for a fixed type.
  const std::string& class_name(std::int32_t type) const;
  // version_display_name of the parser's version.
  std::string version_name() const;

 private:
  const ParserState& state_;
  const LoopCounters& counters_;
};

// The sum of two counters, saturated instead of wrapping.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b);

// A finding of the summary with no version, area or object type.
struct CountedFinding {
  const char* code;
  const char* category;
  const char* message;
  std::uint64_t count;
};

// Adds, in order, each finding whose count is not 0.
void add_counted(cad::EntitySink& sink, std::initializer_list<CountedFinding> findings);

}  // namespace dwg
