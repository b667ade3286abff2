/*
 * Implements the lookups and small helpers the summary shares. SummaryLookup answers object types
 * and class names from the parser state and loop counters. saturating_sum adds counters without
 * wrapping. add_counted turns counts that are not 0 into diagnostics.
 */
#include "dwg/post/summary_support.h"

#include <limits>

#include "dwg/container/classes_section.h"

namespace dwg {

// The loop's recorded type wins. Otherwise the object at the handle's offset is framed leniently.
// A handle with no offset, a missing locator, or failed framing all give 0, which callers treat as
// unknown.
std::int32_t SummaryLookup::object_type(std::uint64_t handle) const {
  const std::int32_t* recorded = counters_.object_types_by_handle.find(handle);
  if (recorded != nullptr) return *recorded;
  const auto mapped = state_.sections.handle_offsets.find(handle);
  if (mapped == state_.sections.handle_offsets.end() || state_.locator == nullptr) return 0;
  const ByteVector& data = state_.sections.object_data;
  PreparedObject object;
  const FramingError error =
      state_.locator->prepare_object(data.data(), data.size(), state_.features.from_r2010,
                                     mapped->second, object, kLenientFraming);
  return error == FramingError::none ? object.type : 0;
}

const std::string& SummaryLookup::class_name(std::int32_t type) const {
  return class_name_of(state_.sections, type);
}

std::string SummaryLookup::version_name() const {
  return version_display_name(state_.version);
}

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  // For example, a at the maximum minus 5 and b of 10 gives the maximum.
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

void add_counted(cad::EntitySink& sink, std::initializer_list<CountedFinding> findings) {
  for (const CountedFinding& finding : findings) {
    if (finding.count == 0) continue;
    sink.add_diagnostic(
        cad::make_diagnostic(finding.code, finding.category, finding.message, finding.count));
  }
}

}  // namespace dwg
