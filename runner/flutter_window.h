#pragma once

#include <flutter/dart_project.h>
#include <flutter/flutter_view_controller.h>

#include <memory>

#include "runner/incoming_files.h"
#include "runner/win32_window.h"

// The top-level window that hosts the Flutter view, its plugins and the file
// channels; it shows itself once Flutter has drawn its first frame.
class FlutterWindow : public Win32Window {
 public:
  explicit FlutterWindow(const flutter::DartProject& project);

 protected:
  bool OnOpened() override;
  void OnClosing() override;
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  bool AcceptFileHandOff(LPARAM copy_data);

  // Destroyed in reverse order: the incoming-file channel, then the view controller.
  flutter::DartProject projectSettings;
  std::unique_ptr<flutter::FlutterViewController> viewController;
  std::unique_ptr<IncomingFiles> incomingFiles;
};
