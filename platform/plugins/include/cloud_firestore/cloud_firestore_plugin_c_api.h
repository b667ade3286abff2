/*
 * Declares the C entry point that registers the Firestore plugin.
 */
#pragma once

#include <flutter_plugin_registrar.h>

#ifdef __cplusplus
extern "C" {
#endif

void CloudFirestorePluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
