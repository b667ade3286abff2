// The runner's top-level window class, in a real window station under wine.
#include <flutter_windows.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/runner_names.h"
#include "runner/win32_window.h"
#include "tests/windows/import_patch.h"

namespace {

// Five characters long, which is the title length the destroy test expects to read back after
// WM_DESTROY.
constexpr wchar_t kTitle[] = L"probe";

// Position, size and style as the base class passed them to window creation, taken from the
// CREATESTRUCTW of WM_CREATE, so after any DPI scaling.
struct Created {
  int x, y, width, height;
  LONG style;
};

// Records what the base class does with the messages it gets.
class ProbeWindow : public Win32Window {
 public:
  HWND hwnd = nullptr;
  std::optional<Created> created;
  int closing_calls = 0;
  LRESULT title_length_after_destroy = -1;

 protected:
  // Takes the handle and creation parameters at WM_CREATE before the base class sees the message,
  // and forwards every message to it. After the base class has handled WM_DESTROY it asks the
  // window for its title length, which shows whether the window still answers default messages at
  // that point.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_CREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      hwnd = window;
      created = Created{create->x, create->y, create->cx, create->cy, create->style};
    }
    const LRESULT result = Win32Window::HandleMessage(window, message, wparam, lparam);
    if (message == WM_DESTROY) {
      title_length_after_destroy = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    }
    return result;
  }
  // Counted so the destroy test can check that one destruction reports closing exactly once.
  void OnClosing() override { ++closing_calls; }
};

// True while the runner's class name is registered for this module, so registration and
// unregistration can be observed without any window.
bool ClassRegistered() {
  WNDCLASSEXW info = {};
  info.cbSize = sizeof info;
  return GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClassName, &info) != 0;
}

std::string Describe(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

RECT ClientArea(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return client;
}

// Converts the child's screen rectangle into its parent's client coordinates by mapping both
// corners, the two POINTs that make up a RECT.
RECT RectInParent(HWND child) {
  RECT rect = {};
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void Resize(HWND window, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Dispatches everything queued for this thread, so that messages posted while opening are gone
// before the test looks for WM_QUIT.
void DrainMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// At 144 DPI the scale is 1.5 times the 96 baseline, so the origin {10, 10} becomes 15,15 and
// 1280x720 becomes 1920x1080, and the window must still be hidden.
TEST(Win32Window, OpensHiddenAndScaledForTheMonitorDpi) {
  const UINT dpi =
      FlutterDesktopGetDpiForMonitor(MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONEAREST));
  ASSERT_EQ(dpi, 144u) << "the test prefix sets LogPixels to 144";
  ProbeWindow window;
  ASSERT_TRUE(window.Open(kTitle, {10, 10}, {1280, 720}));
  ASSERT_TRUE(window.created);
  EXPECT_EQ(window.created->x, 15);
  EXPECT_EQ(window.created->y, 15);
  EXPECT_EQ(window.created->width, 1920);
  EXPECT_EQ(window.created->height, 1080);
  EXPECT_EQ(window.created->style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(IsWindowVisible(window.hwnd));
  wchar_t class_name[64] = {};
  GetClassNameW(window.hwnd, class_name, 64);
  EXPECT_STREQ(class_name, kWindowClassName);
  EXPECT_EQ(GetClassLongPtrW(window.hwnd, GCL_STYLE),
            static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));
}

// Written by the patched import and read by the one test that installs it; a plain function
// pointer cannot capture state.
int register_class_calls = 0;
void* original_register_class = nullptr;

// Replaces the RegisterClassW import: it counts the call, then forwards to the saved original so
// that registration still takes effect.
ATOM WINAPI CountingRegisterClassW(const WNDCLASSW* window_class) {
  ++register_class_calls;
  return reinterpret_cast<decltype(&RegisterClassW)>(original_register_class)(window_class);
}

TEST(Win32Window, RegistersItsClassOnceAndUnregistersItWithTheLastWindowObject) {
  const ImportPatch patch("user32.dll", "RegisterClassW",
                          reinterpret_cast<void*>(CountingRegisterClassW));
  original_register_class = patch.original();
  ASSERT_NE(original_register_class, nullptr);
  ASSERT_FALSE(ClassRegistered());

  auto first = std::make_unique<ProbeWindow>();
  auto second = std::make_unique<ProbeWindow>();
  ASSERT_TRUE(first->Open(kTitle, {10, 10}, {320, 200}));
  ASSERT_TRUE(second->Open(kTitle, {10, 10}, {320, 200}));
  EXPECT_EQ(register_class_calls, 1);
  EXPECT_TRUE(ClassRegistered());

  first.reset();
  EXPECT_TRUE(ClassRegistered()) << "the second window object is alive";
  second->Close();
  EXPECT_TRUE(ClassRegistered()) << "a closed window object is still alive";
  second.reset();
  // Only destroying the last window object unregisters the class; closing its window is not
  // enough.
  EXPECT_FALSE(ClassRegistered());

  ProbeWindow third;
  ASSERT_TRUE(third.Open(kTitle, {10, 10}, {320, 200}));
  // A window opened after unregistration registers the class again, which makes the second counted
  // call.
  EXPECT_EQ(register_class_calls, 2);
}

TEST(Win32Window, DestroyPostsTheQuitMessageOnlyWithExitOnClose) {
  for (const bool exit_on_close : {false, true}) {
    SCOPED_TRACE(exit_on_close ? "exit on close" : "no exit on close");
    ProbeWindow window;
    ASSERT_TRUE(window.Open(kTitle, {10, 10}, {320, 200}));
    window.SetExitOnClose(exit_on_close);
    DrainMessages();
    // Reset after opening and draining, so that only calls caused by the destruction are counted.
    window.closing_calls = 0;
    DestroyWindow(window.hwnd);  // as when the user closes it
    MSG message = {};
    // Looks only for WM_QUIT and removes it, so a quit posted in one round cannot be seen by the
    // next.
    const bool quit = PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_EQ(quit, exit_on_close);
    if (quit) {
      EXPECT_EQ(message.wParam, 0u);
    }
    EXPECT_EQ(window.closing_calls, 1);
    // Messages after WM_DESTROY still reach the default handling of their own window.
    EXPECT_EQ(window.title_length_after_destroy, 5);
  }
}

TEST(Win32Window, ContentFillsTheClientAreaOnlyOnceAttached) {
  ProbeWindow window;
  ASSERT_TRUE(window.Open(kTitle, {10, 10}, {400, 300}));
  // A plain STATIC child at 1,2 with size 30x40 serves as the content window.
  const HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 1, 2, 30, 40,
                                     window.hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(child, nullptr);

  // Before AttachContent, resizing the parent must leave the child at its own rectangle, 1,2 to
  // 31,42.
  Resize(window.hwnd, 900, 700);
  EXPECT_EQ(Describe(RectInParent(child)), Describe({1, 2, 31, 42}));

  window.AttachContent(child);
  EXPECT_EQ(Describe(RectInParent(child)), Describe(ClientArea(window.hwnd)));
  EXPECT_EQ(GetFocus(), child);

  Resize(window.hwnd, 1000, 800);
  EXPECT_EQ(Describe(RectInParent(child)), Describe(ClientArea(window.hwnd)));
  // The client area must be wider than 800 after the 1000-wide resize, so the equal rectangles
  // above cannot come from a window that kept its size.
  EXPECT_GT(ClientArea(window.hwnd).right, 900 - 100);
}

TEST(Win32Window, DpiChangeMovesTheWindowToTheSuggestedRectangle) {
  ProbeWindow window;
  ASSERT_TRUE(window.Open(kTitle, {10, 10}, {400, 300}));
  // WM_DPICHANGED carries the new DPI in both words of wparam and a pointer to the suggested
  // window rectangle in lparam; the window must take that rectangle exactly.
  RECT suggested = {100, 50, 900, 650};
  SendMessageW(window.hwnd, WM_DPICHANGED, MAKEWPARAM(120, 120),
               reinterpret_cast<LPARAM>(&suggested));
  RECT actual = {};
  GetWindowRect(window.hwnd, &actual);
  EXPECT_EQ(Describe(actual), Describe(suggested));
}

// One recorded DwmSetWindowAttribute call; value is -1 when the payload is not BOOL-sized.
struct DwmCall {
  DWORD attribute;
  DWORD size;
  BOOL value;
};
std::vector<DwmCall> dwm_calls;

// Replaces the dwmapi import: it records the call and reports success without passing it on.
HRESULT WINAPI RecordingDwmSetWindowAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size) {
  dwm_calls.push_back(
      {attribute, size, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1});
  return S_OK;
}

constexpr wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightTheme[] = L"AppsUseLightTheme";

// Sets the theme value for one case and removes it afterwards (a new prefix has none).
class ThemeValue {
 public:
  // Deleting the value makes the next case start from an absent value again.
  ~ThemeValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kThemeKey, kLightTheme); }

  void SetDword(DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kThemeKey, kLightTheme, REG_DWORD, &value, sizeof value);
  }
  void SetText(const wchar_t* text) {
    // The size is in bytes and includes the terminating null.
    RegSetKeyValueW(HKEY_CURRENT_USER, kThemeKey, kLightTheme, REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
  }
};

TEST(ApplySystemTheme, SetsTheDarkTitleBarFlagFromAppsUseLightTheme) {
  const ImportPatch patch("dwmapi.dll", "DwmSetWindowAttribute",
                          reinterpret_cast<void*>(RecordingDwmSetWindowAttribute));
  ASSERT_NE(patch.original(), nullptr);
  struct Case {
    const char* name;
    void (*set)(ThemeValue&);
    std::vector<BOOL> dark_flags;
  };
  // An absent value and a non-DWORD value must cause no attribute call, 0 must set the dark flag
  // TRUE and 1 must set it FALSE.
  const std::vector<Case> cases = {
      {"absent", [](ThemeValue&) {}, {}},
      {"dark apps", [](ThemeValue& value) { value.SetDword(0); }, {TRUE}},
      {"light apps", [](ThemeValue& value) { value.SetDword(1); }, {FALSE}},
      {"not a DWORD", [](ThemeValue& value) { value.SetText(L"0"); }, {}},
  };
  for (const auto& theme : cases) {
    SCOPED_TRACE(theme.name);
    ThemeValue value;
    theme.set(value);
    // Each case is checked once when the window opens and once for the colour-change message;
    // clearing again after Open leaves only the calls made by the message.
    for (const bool on_change : {false, true}) {
      dwm_calls.clear();
      ProbeWindow window;
      ASSERT_TRUE(window.Open(kTitle, {10, 10}, {320, 200}));
      if (on_change) {
        dwm_calls.clear();
        SendMessageW(window.hwnd, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
      }
      ASSERT_EQ(dwm_calls.size(), theme.dark_flags.size());
      for (size_t i = 0; i < dwm_calls.size(); ++i) {
        EXPECT_EQ(dwm_calls[i].attribute, 20u);
        EXPECT_EQ(dwm_calls[i].size, 4u);
        EXPECT_EQ(dwm_calls[i].value, theme.dark_flags[i]);
      }
    }
  }
}

}  // namespace
