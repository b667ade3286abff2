#pragma once

#include <windows.h>

#include <string>

// The runner's top-level window: DPI-scaled, in the system's app theme,
// hosting one child window that fills its client area.
class Win32Window {
 public:
  struct Point {
    int x;
    int y;
  };
  struct Size {
    int width;
    int height;
  };

  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window, hidden, at origin and size given in 96-DPI pixels.
  bool Open(const std::wstring& title, Point origin, Size size);
  void Close();
  bool ShowNormal();
  RECT ClientRect();
  void AttachContent(HWND content);
  void SetExitOnClose(bool exit_on_close);

 protected:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool OnOpened();
  virtual void OnClosing();

 private:
  friend LRESULT CALLBACK RunnerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  bool exitOnClose = false;
  HWND windowHandle = nullptr;
  HWND contentHandle = nullptr;
};

LRESULT CALLBACK RunnerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Dark title bar when the user's apps use the dark theme.
void ApplySystemTheme(HWND window);
