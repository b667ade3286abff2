/*
 * Creates and runs the runner's top-level window. The first Open of the process registers a
 * process-wide window class, and RunnerWindowProc binds each native window to its Win32Window at
 * WM_NCCREATE. From then on it routes messages to HandleMessage, which keeps the one hosted child
 * sized to the client area and the title bar in the user's theme. Open calls Close first, so
 * opening again destroys the earlier window. Close unregisters the class only once no Win32Window
 * object is alive.
 */
#include "runner/win32_window.h"

#include <dwmapi.h>
#include <flutter_windows.h>

#include "runner/resource.h"
#include "runner/runner_names.h"

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE, missing from older SDK headers.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// Windows' reference DPI: a 144-DPI monitor gives a scale of 1.5.
constexpr double kBaseDpi = 96.0;

// Counts Win32Window objects alive; the constructor raises it, the destructor lowers it, and Close
// unregisters the window class only at zero.
int liveWindowCount = 0;

// The window class, registered by the first Open of the process.
class RunnerWindowClass {
 public:
  static RunnerWindowClass& Instance() {
    static RunnerWindowClass instance;
    return instance;
  }

  // Registers only while the flag is clear; Unregister clears it, so a later Open registers the
  // class again.
  void EnsureRegistered() {
    if (registered) return;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class = {};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = RunnerWindowProc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kWindowClassName;
    RegisterClassW(&window_class);
    registered = true;
  }

  void Unregister() {
    UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
    registered = false;
  }

 private:
  RunnerWindowClass() = default;

  bool registered = false;
};

// Truncates toward zero: 1280 at scale 1.25 gives 1600, and 10 at 1.25 gives 12.
int Scaled(int value, double scale) {
  return static_cast<int>(value * scale);
}

// Looks the function up by name, so it is called only where User32 exports it; otherwise the
// window gets no non-client DPI scaling.
void EnableNonClientDpiScalingIfPresent(HWND window) {
  const HMODULE user32 = LoadLibraryA("User32.dll");
  if (user32 == nullptr) return;
  using EnableFunction = BOOL(WINAPI*)(HWND);
  const auto enable = reinterpret_cast<EnableFunction>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable != nullptr) enable(window);
  FreeLibrary(user32);
}

void FillClientArea(HWND content, const RECT& client) {
  MoveWindow(content, client.left, client.top, client.right - client.left,
             client.bottom - client.top, TRUE);
}

}  // namespace

Win32Window::Win32Window() {
  ++liveWindowCount;
}

Win32Window::~Win32Window() {
  // Lowering the count before Close lets the last object's Close unregister the class.
  --liveWindowCount;
  Close();
}

bool Win32Window::Open(const std::wstring& title, Point origin, Size size) {
  Close();
  RunnerWindowClass::Instance().EnsureRegistered();
  const HMONITOR monitor = MonitorFromPoint({origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  // The scale comes from the monitor nearest the requested origin. At 120 DPI it is 1.25, so a
  // size of 1280 by 720 becomes 1600 by 900.
  const double scale = FlutterDesktopGetDpiForMonitor(monitor) / kBaseDpi;
  // The window is created without WS_VISIBLE. This object is passed as the create parameter so
  // RunnerWindowProc can bind it at WM_NCCREATE, which also sets windowHandle before
  // CreateWindowExW returns.
  const HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                      Scaled(origin.x, scale), Scaled(origin.y, scale),
                                      Scaled(size.width, scale), Scaled(size.height, scale),
                                      nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) return false;
  ApplySystemTheme(window);
  return OnOpened();
}

void Win32Window::Close() {
  // OnClosing runs on every Close, including the one at the start of Open, whether or not a window
  // exists.
  OnClosing();
  if (windowHandle != nullptr) {
    DestroyWindow(windowHandle);
    windowHandle = nullptr;
  }
  if (liveWindowCount == 0) RunnerWindowClass::Instance().Unregister();
}

bool Win32Window::ShowNormal() {
  return ShowWindow(windowHandle, SW_SHOWNORMAL) != 0;
}

RECT Win32Window::ClientRect() {
  RECT client = {};
  GetClientRect(windowHandle, &client);
  return client;
}

void Win32Window::AttachContent(HWND content) {
  contentHandle = content;
  // Reparenting makes the content a child of this window; it is then sized to the client area and
  // given the focus.
  SetParent(content, windowHandle);
  FillClientArea(content, ClientRect());
  SetFocus(content);
}

void Win32Window::SetExitOnClose(bool exit_on_close) {
  exitOnClose = exit_on_close;
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // The handle is cleared first so Close does not destroy the window a second time, while Close
    // still runs OnClosing.
    case WM_DESTROY:
      windowHandle = nullptr;
      Close();
      if (exitOnClose) PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      // lparam points to the rectangle Windows suggests for the new DPI. Applying it moves and
      // resizes the window, and the WM_SIZE that follows refits the content.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (contentHandle != nullptr) FillClientArea(contentHandle, ClientRect());
      return 0;
    case WM_ACTIVATE:
      // Activation hands the keyboard focus straight to the hosted content.
      if (contentHandle != nullptr) SetFocus(contentHandle);
      return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      // The theme setting is read again, so the title bar follows a change made while the window
      // is open.
      ApplySystemTheme(window);
      return 0;
    default:
      // The message's own window: windowHandle is already clear after WM_DESTROY.
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

bool Win32Window::OnOpened() {
  return true;
}

void Win32Window::OnClosing() {}

LRESULT CALLBACK RunnerWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // lpCreateParams is the object Open passed to CreateWindowExW; storing it in GWLP_USERDATA
    // lets every later message find it.
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    EnableNonClientDpiScalingIfPresent(window);
    self->windowHandle = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Messages sent before WM_NCCREATE find no pointer and get default handling.
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->HandleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void ApplySystemTheme(HWND window) {
  DWORD light_theme = 0;
  DWORD size = sizeof light_theme;
  // When the value cannot be read, the title bar is left as it is.
  if (RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr,
                   &light_theme, &size) != ERROR_SUCCESS) {
    return;
  }
  // AppsUseLightTheme 0 means apps use the dark theme, so dark becomes TRUE.
  const BOOL dark = light_theme == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof dark);
}
