#pragma once

// Test hooks of this stand-in embedding. The real embedding has no such calls;
// only the stand-in wrapper and plugins use them.

#include "flutter_export.h"
#include "flutter_plugin_registrar.h"

#ifdef __cplusplus
extern "C" {
#endif

// Appends one line (UTF-8, no newline) to the file named by FLUTTER_STAND_IN_LOG.
FLUTTER_EXPORT void FlutterStandInRecord(const char* line);

// The plugin name the registrar was asked for.
FLUTTER_EXPORT const char* FlutterStandInRegistrarName(FlutterDesktopPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
