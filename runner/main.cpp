/*
 * Starts the runner. If ForwardFileToRunningInstance returns true, the process exits at once.
 * Otherwise it attaches a console, starts COM, opens the Flutter window with the command-line
 * arguments passed on to Dart, and pumps messages until the quit message.
 */
#include <flutter/dart_project.h>
#include <windows.h>

#include "runner/debug_console.h"
#include "runner/file_handoff.h"
#include "runner/flutter_window.h"
#include "runner/runner_names.h"
#include "runner/text_conversion.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  if (ForwardFileToRunningInstance()) return EXIT_SUCCESS;
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  flutter::DartProject project(L"data");
  project.set_dart_entrypoint_arguments(CommandLineArgumentsUtf8());

  FlutterWindow window(project);
  if (!window.Open(kWindowTitle, {10, 10}, {1280, 720})) return EXIT_FAILURE;
  // Destroying the window then posts the quit message that ends the loop below.
  window.SetExitOnClose(true);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CoUninitialize();
  return EXIT_SUCCESS;
}
