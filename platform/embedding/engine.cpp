/*
 * Implements the engine and messenger entry points of the C interface. Creation fails on a
 * requested failure or a missing assets folder, resolving relative paths against the executable's
 * folder. It logs the resolved paths and each Dart argument in hex, then builds an engine whose
 * Dart side reads its script from FLUTTER_STAND_IN_DART. Messages sent by native code go straight
 * to the engine's Dart side, and native responses return to it through their response handle.
 * SetCallback fills the handler map that the Dart side calls into.
 */
#include <windows.h>

#include <flutter_stand_in.h>

#include <string>
#include <vector>

#include "platform/embedding/embedding.h"
#include "platform/embedding/record.h"
#include "platform/embedding/text.h"

namespace {

// A result equal to the buffer size means the path was truncated, so the buffer doubles up to
// 32768; a 300-character path fails at 260, then fits at 520, while failure or a longer path gives
// an empty folder.
std::wstring ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      return path.substr(0, path.find_last_of(L"\\/"));
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// Counts drive-letter paths and paths beginning with two backslashes; a path starting with one
// backslash is treated as relative.
bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 2 && path[1] == L':') || path.rfind(L"\\\\", 0) == 0;
}

// A null path becomes empty and so resolves to the executable's folder plus a trailing backslash.
std::wstring Resolved(const wchar_t* path) {
  const std::wstring text = path ? path : L"";
  return IsAbsolute(text) ? text : ExecutableFolder() + L"\\" + text;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

extern "C" FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* properties) {
  // A null properties pointer and FLUTTER_STAND_IN_FAIL=engine both log the same line and return
  // no engine.
  if (properties == nullptr || stand_in::FailureRequested(L"engine")) {
    stand_in::Record("engine failed");
    return nullptr;
  }
  const std::wstring assets = Resolved(properties->assets_path);
  // Only the assets path must be an existing folder; the ICU and AOT paths are logged unchecked.
  if (!IsFolder(assets)) {
    stand_in::Record("engine failed: no assets folder " + stand_in::ToUtf8(assets));
    return nullptr;
  }
  stand_in::Record("engine assets " + stand_in::ToUtf8(assets) + " icu " +
                   stand_in::ToUtf8(Resolved(properties->icu_data_path)) + " aot " +
                   stand_in::ToUtf8(Resolved(properties->aot_library_path)));
  // argv is read for argc entries, each logged as hex so that any bytes stay on one log line.
  const int count = properties->dart_entrypoint_argc;
  stand_in::Record("dart arguments " + std::to_string(count));
  for (int i = 0; i < count; ++i) {
    stand_in::Record("dart argument " + std::to_string(i) + " " +
                     stand_in::ToHex(properties->dart_entrypoint_argv[i]));
  }
  // The script is read at creation; an unset variable gives an empty script, so the Dart side runs
  // no steps.
  return new FlutterDesktopEngine(stand_in::EnvironmentValue(L"FLUTTER_STAND_IN_DART"));
}

// Deleting a null engine does nothing, and the call still logs and returns true.
extern "C" bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  delete engine;
  stand_in::Record("engine destroyed");
  return true;
}

// A null name is treated as the empty name, and each name maps to one registrar, so repeated
// requests return the same pointer.
extern "C" FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name) {
  const std::string name = plugin_name ? plugin_name : "";
  stand_in::Record("registrar " + name);
  // operator[] inserts an empty pointer for a new name, which the check below fills.
  auto& registrar = engine->registrars[name];
  if (!registrar) {
    registrar = std::make_unique<FlutterDesktopPluginRegistrar>();
    registrar->name = name;
  }
  return registrar.get();
}

extern "C" FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(
    FlutterDesktopEngineRef engine) {
  return &engine->messenger;
}

extern "C" void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                                         void (*callback)(void*), void* user_data) {
  // Only one callback is held; a later call replaces one that has not yet run.
  engine->next_frame_callback = callback;
  engine->next_frame_user_data = user_data;
  stand_in::Record("next frame callback set");
}

extern "C" void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef) {
  stand_in::Record("reload system fonts");
}

extern "C" const char* FlutterStandInRegistrarName(FlutterDesktopPluginRegistrarRef registrar) {
  // The pointer stays valid while the engine owning the registrar lives.
  return registrar ? registrar->name.c_str() : "";
}

extern "C" bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                                     const char* channel, const uint8_t* message,
                                                     size_t message_size,
                                                     FlutterDesktopBinaryReply reply,
                                                     void* user_data) {
  // Always reports success; a null reply means the Dart side logs the message but never answers
  // it.
  messenger->engine->dart.Receive(channel, message, message_size, reply, user_data);
  return true;
}

extern "C" bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                            const char* channel, const uint8_t* message,
                                            size_t message_size) {
  return FlutterDesktopMessengerSendWithReply(messenger, channel, message, message_size, nullptr,
                                              nullptr);
}

extern "C" void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger, const FlutterDesktopMessageResponseHandle* handle,
    const uint8_t* data, size_t data_length) {
  // A null handle is ignored; otherwise the Dart side takes ownership and deletes it.
  if (handle != nullptr) messenger->engine->dart.OnResponse(handle, data, data_length);
}

extern "C" void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                                   const char* channel,
                                                   FlutterDesktopMessageCallback callback,
                                                   void* user_data) {
  const std::string name = channel ? channel : "";
  // A null callback removes the channel's handler, and setting again replaces the earlier callback
  // and user data.
  if (callback == nullptr) {
    messenger->handlers.erase(name);
    stand_in::Record("native handler " + name + " cleared");
    return;
  }
  messenger->handlers[name] = {callback, user_data};
  stand_in::Record("native handler " + name + " set");
}
