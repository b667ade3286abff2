/*
 * Creates and owns an embedding engine from a DartProject and exposes its messenger, plugin
 * registrars, font reload and a one-shot next-frame callback. RelinquishEngine gives away
 * ownership of the engine handle, after which the destructor leaves the handle alone.
 */
#include "flutter/flutter_engine.h"

#include <vector>

#include "platform/client_wrapper/engine_messenger.h"

namespace flutter {

FlutterEngine::FlutterEngine(const DartProject& project) {
  // The vector holds pointers into the project's own strings without copying them, so both must
  // still exist when the properties reach FlutterDesktopEngineCreate.
  std::vector<const char*> arguments;
  for (const auto& argument : project.dart_entrypoint_arguments()) {
    arguments.push_back(argument.c_str());
  }
  FlutterDesktopEngineProperties properties = {};
  properties.assets_path = project.assets_path().c_str();
  properties.icu_data_path = project.icu_data_path().c_str();
  properties.aot_library_path = project.aot_library_path().c_str();
  properties.dart_entrypoint_argc = static_cast<int>(arguments.size());
  // An empty argument list is passed as a null argv with argc 0, not as the data pointer of an
  // empty vector.
  properties.dart_entrypoint_argv = arguments.empty() ? nullptr : arguments.data();
  engine_ = FlutterDesktopEngineCreate(&properties);
  // When creation fails messenger_ stays empty, so messenger() returns null.
  if (engine_ != nullptr) {
    messenger_ = std::make_unique<EngineMessenger>(FlutterDesktopEngineGetMessenger(engine_));
  }
}

FlutterEngine::~FlutterEngine() {
  // The handle is destroyed only while this object still owns it; after RelinquishEngine it is
  // left alone.
  if (engine_ != nullptr && owns_engine_) FlutterDesktopEngineDestroy(engine_);
}

BinaryMessenger* FlutterEngine::messenger() {
  return messenger_.get();
}

FlutterDesktopPluginRegistrarRef FlutterEngine::GetRegistrarForPlugin(
    const std::string& plugin_name) {
  return FlutterDesktopEngineGetPluginRegistrar(engine_, plugin_name.c_str());
}

void FlutterEngine::ReloadSystemFonts() {
  FlutterDesktopEngineReloadSystemFonts(engine_);
}

void FlutterEngine::SetNextFrameCallback(std::function<void()> callback) {
  next_frame_callback_ = std::move(callback);
  // this is passed as the user data, so this object must stay alive at the same address until the
  // frame callback has fired.
  FlutterDesktopEngineSetNextFrameCallback(
      engine_,
      [](void* user_data) {
        auto* self = static_cast<FlutterEngine*>(user_data);
        // Moving the callback out and then clearing the member makes it one-shot. The explicit
        // clear is needed because a moved-from std::function is not guaranteed to be empty. A
        // callback that calls SetNextFrameCallback again installs its successor after the clear,
        // so the successor is not overwritten.
        auto callback = std::move(self->next_frame_callback_);
        self->next_frame_callback_ = nullptr;
        if (callback) callback();
      },
      this);
}

FlutterDesktopEngineRef FlutterEngine::RelinquishEngine() {
  owns_engine_ = false;
  return engine_;
}

}  // namespace flutter
