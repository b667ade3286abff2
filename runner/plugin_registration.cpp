/*
 * Registers each plugin in a fixed table with the registrar the registry gives for its name,
 * walking the table in its listed order.
 */
#include "runner/plugin_registration.h"

#include <cloud_firestore/cloud_firestore_plugin_c_api.h>
#include <firebase_app_check/firebase_app_check_plugin_c_api.h>
#include <firebase_auth/firebase_auth_plugin_c_api.h>
#include <firebase_core/firebase_core_plugin_c_api.h>
#include <firebase_storage/firebase_storage_plugin_c_api.h>
#include <geolocator_windows/geolocator_windows.h>
#include <permission_handler_windows/permission_handler_windows_plugin.h>
#include <url_launcher_windows/url_launcher_windows.h>

namespace {

// Pairs the name a registrar is looked up by with the plugin's C registration function that takes
// that registrar.
struct PluginEntry {
  const char* registrar_name;
  void (*register_with_registrar)(FlutterDesktopPluginRegistrarRef);
};

}  // namespace

void RegisterAllPlugins(flutter::PluginRegistry* registry) {
  const PluginEntry plugins[] = {
      {"CloudFirestorePluginCApi", CloudFirestorePluginCApiRegisterWithRegistrar},
      {"FirebaseAppCheckPluginCApi", FirebaseAppCheckPluginCApiRegisterWithRegistrar},
      {"FirebaseAuthPluginCApi", FirebaseAuthPluginCApiRegisterWithRegistrar},
      {"FirebaseCorePluginCApi", FirebaseCorePluginCApiRegisterWithRegistrar},
      {"FirebaseStoragePluginCApi", FirebaseStoragePluginCApiRegisterWithRegistrar},
      {"GeolocatorWindows", GeolocatorWindowsRegisterWithRegistrar},
      {"PermissionHandlerWindowsPlugin", PermissionHandlerWindowsPluginRegisterWithRegistrar},
      {"UrlLauncherWindows", UrlLauncherWindowsRegisterWithRegistrar},
  };
  // Each registrar is fetched by name just before its plugin registers, so registration follows
  // the table's order with one registrar per name.
  for (const auto& plugin : plugins) {
    plugin.register_with_registrar(registry->GetRegistrarForPlugin(plugin.registrar_name));
  }
}
