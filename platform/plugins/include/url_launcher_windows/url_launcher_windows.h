/*
 * Declares the URL launcher's registration function, which is exported by its DLL and imported by
 * users.
 */
#pragma once

#include <flutter_plugin_registrar.h>
#include <plugin_stand_in_api.h>

#ifdef __cplusplus
extern "C" {
#endif

PLUGIN_STAND_IN_DLL_API void UrlLauncherWindowsRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
