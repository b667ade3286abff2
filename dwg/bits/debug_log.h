#pragma once

#if defined(__MINGW32__)
#define DWG_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define DWG_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define DWG_PRINTF_FORMAT(fmt, args)
#endif

namespace dwg {

// True when an environment value of VQ_DWG_DEBUG switches debug output on:
// present, not empty and not exactly "0".
bool debug_switch_value_on(const char* value);

// The debug switch, read from VQ_DWG_DEBUG once per process.
bool is_debug_enabled();

// printf-style output to standard error while the debug switch is on; the
// format carries its own line end.
void debug_log(const char* format, ...) DWG_PRINTF_FORMAT(1, 2);

}  // namespace dwg
