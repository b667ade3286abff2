/*
 * Builds diagnostics from their main fields, narrowing the 64-bit count to int32.
 */
#include "cad/diagnostic.h"

#include <limits>
#include <utility>

namespace cad {

std::int32_t clamp_count(std::uint64_t count) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  // Saturates rather than wraps: a count of 5000000000 is stored as 2147483647, while 7 stays 7;
  // the cast then cannot overflow.
  return static_cast<std::int32_t>(count > kMax ? kMax : count);
}

Diagnostic make_diagnostic(std::string code, std::string category, std::string message,
                           std::uint64_t count, std::string version, std::string area) {
  Diagnostic diagnostic;
  // Each string argument is moved into its field, so the caller's temporaries end up as the
  // diagnostic's own strings.
  diagnostic.code = std::move(code);
  diagnostic.category = std::move(category);
  diagnostic.message = std::move(message);
  diagnostic.count = clamp_count(count);
  diagnostic.version = std::move(version);
  diagnostic.area = std::move(area);
  return diagnostic;
}

}  // namespace cad
