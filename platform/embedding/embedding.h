/*
 * Defines the structs behind the C interface's opaque handles: a view controller owns its engine
 * and holds its view, the engine holds its messenger, registrars and Dart side, and messenger and
 * view point back to the engine.
 */
#pragma once

#include <flutter_windows.h>

#include <map>
#include <memory>
#include <string>

#include "platform/embedding/dart_side.h"

// The embedding's objects behind the opaque handles of its C interface.

struct FlutterDesktopMessageResponseHandle {
  std::string channel;
  std::string method;
};

struct FlutterDesktopMessenger {
  FlutterDesktopEngine* engine = nullptr;
  std::map<std::string, stand_in::NativeHandler> handlers;
};

struct FlutterDesktopPluginRegistrar {
  std::string name;
};

struct FlutterDesktopEngine {
  explicit FlutterDesktopEngine(std::wstring script) : dart(&messenger, std::move(script)) {
    messenger.engine = this;
  }

  FlutterDesktopMessenger messenger;
  std::map<std::string, std::unique_ptr<FlutterDesktopPluginRegistrar>> registrars;
  // Runs once, at the next drawn frame, which clears it.
  void (*next_frame_callback)(void*) = nullptr;
  void* next_frame_user_data = nullptr;
  stand_in::DartSide dart;
};

struct FlutterDesktopView {
  HWND hwnd = nullptr;
  FlutterDesktopEngine* engine = nullptr;
  int frames = 0;
};

struct FlutterDesktopViewController {
  std::unique_ptr<FlutterDesktopEngine> engine;
  FlutterDesktopView view;
};
