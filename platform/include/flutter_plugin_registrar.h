#pragma once

// What a plugin is registered with: one per plugin name and engine.
typedef struct FlutterDesktopPluginRegistrar* FlutterDesktopPluginRegistrarRef;
