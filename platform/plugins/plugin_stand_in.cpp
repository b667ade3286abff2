// One stand-in plugin: its registration function records the registrar it got.
// Built once per plugin with PLUGIN_STAND_IN_HEADER (the plugin's public
// header) and PLUGIN_STAND_IN_FUNCTION (its registration function).
#include <flutter_stand_in.h>

#include <string>

#include PLUGIN_STAND_IN_HEADER

#define PLUGIN_STAND_IN_TEXT(name) #name
#define PLUGIN_STAND_IN_NAME(name) PLUGIN_STAND_IN_TEXT(name)

void PLUGIN_STAND_IN_FUNCTION(FlutterDesktopPluginRegistrarRef registrar) {
  const std::string line = std::string("plugin ") + PLUGIN_STAND_IN_NAME(PLUGIN_STAND_IN_FUNCTION) +
                           " registrar " + FlutterStandInRegistrarName(registrar);
  FlutterStandInRecord(line.c_str());
}
