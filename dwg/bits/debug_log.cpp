/*
 * Writes printf-style debug output to standard error, gated by a switch read once from
 * VQ_DWG_DEBUG and cached for the process.
 */
#include "dwg/bits/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace dwg {

bool debug_switch_value_on(const char* value) {
  return value != nullptr && value[0] != '\0' && !(value[0] == '0' && value[1] == '\0');
}

bool is_debug_enabled() {
  // The static is set on first call, so later changes to the environment are not seen.
  static const bool enabled = debug_switch_value_on(std::getenv("VQ_DWG_DEBUG"));
  return enabled;
}

void debug_log(const char* format, ...) {
  if (!is_debug_enabled()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace dwg
