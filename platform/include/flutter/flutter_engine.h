#pragma once

#include <flutter_windows.h>

#include <functional>
#include <memory>
#include <string>

#include "flutter/binary_messenger.h"
#include "flutter/dart_project.h"
#include "flutter/plugin_registry.h"

namespace flutter {

class EngineMessenger;

// One Flutter engine running the project's Dart program.
class FlutterEngine : public PluginRegistry {
 public:
  explicit FlutterEngine(const DartProject& project);
  ~FlutterEngine() override;

  // False when the engine did not start.
  bool IsRunning() const { return engine_ != nullptr; }

  BinaryMessenger* messenger();
  FlutterDesktopPluginRegistrarRef GetRegistrarForPlugin(const std::string& plugin_name) override;
  void ReloadSystemFonts();
  // callback runs once, after the next frame.
  void SetNextFrameCallback(std::function<void()> callback);

 private:
  friend class FlutterViewController;

  // Hands the engine to a view controller, which then ends it.
  FlutterDesktopEngineRef RelinquishEngine();

  FlutterDesktopEngineRef engine_ = nullptr;
  bool owns_engine_ = true;
  std::unique_ptr<EngineMessenger> messenger_;
  std::function<void()> next_frame_callback_;
};

}  // namespace flutter
