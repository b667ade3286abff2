/*
 * Hosts the Flutter view inside the runner's top-level window. OnOpened builds the view controller
 * at the client size, registers the plugins, the file-opener handler and the incoming-file list,
 * embeds the view, and shows the window after the next frame. OnClosing drops these in reverse
 * order. HandleMessage lets the engine see each message first, then handles font changes and file
 * hand-offs before falling back to the base window.
 */
#include "runner/flutter_window.h"

#include <flutter/method_channel.h>
#include <flutter/standard_method_codec.h>

#include "runner/file_channels.h"
#include "runner/file_handoff.h"
#include "runner/plugin_registration.h"
#include "runner/runner_names.h"

FlutterWindow::FlutterWindow(const flutter::DartProject& project) : projectSettings(project) {}

bool FlutterWindow::OnOpened() {
  if (!Win32Window::OnOpened()) return false;
  const RECT frame = ClientRect();
  viewController = std::make_unique<flutter::FlutterViewController>(
      frame.right - frame.left, frame.bottom - frame.top, projectSettings);
  // Returns false when either is missing, so the window's opening fails.
  if (viewController->engine() == nullptr || viewController->view() == nullptr) return false;
  auto* engine = viewController->engine();
  RegisterAllPlugins(engine);

  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  // The channel object ends with this function, but the handler it sets stays with the messenger.
  const flutter::MethodChannel<> fileOpenerChannel(engine->messenger(), kFileOpenerChannel, &codec);
  fileOpenerChannel.SetMethodCallHandler(HandleFileOpenerCall);
  incomingFiles = std::make_unique<IncomingFiles>(engine->messenger());

  AttachContent(viewController->view()->GetNativeWindow());
  // The window is shown only once the engine has drawn its next frame.
  engine->SetNextFrameCallback([this]() { ShowNormal(); });
  // Asks for a frame right away, so the callback above has one to follow.
  viewController->ForceRedraw();
  return true;
}

void FlutterWindow::OnClosing() {
  // Dropped before the controller, because it was built on the messenger of the engine the
  // controller ends.
  incomingFiles = nullptr;
  viewController = nullptr;
}

LRESULT FlutterWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (viewController) {
    if (const auto handled =
            viewController->HandleTopLevelWindowProc(window, message, wparam, lparam)) {
      return *handled;
    }
  }
  switch (message) {
    case WM_FONTCHANGE:
      if (viewController && viewController->engine()) viewController->engine()->ReloadSystemFonts();
      break;
    case WM_COPYDATA:
      // Returning 1 tells the sender the path was taken; SendToRunningWindow treats any other
      // reply as failure.
      if (AcceptFileHandOff(lparam)) return 1;
      break;
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}

bool FlutterWindow::AcceptFileHandOff(LPARAM copy_data) {
  if (!incomingFiles) return false;
  const std::string path = ReadFileHandOff(copy_data);
  // An empty path means a malformed or foreign WM_COPYDATA, and Deliver is not called for it.
  return !path.empty() && incomingFiles->Deliver(path);
}
