// The view: a child window that draws a frame whenever a redraw is asked for
// and then runs the engine's next-frame callback.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/embedding/embedding.h"
#include "platform/embedding/record.h"
#include "platform/embedding/view_messages.h"

namespace {

constexpr wchar_t kViewClassName[] = L"FLUTTER_STAND_IN_VIEW";
constexpr COLORREF kFrameColour = RGB(0x20, 0x40, 0x60);

// Looks up the module containing this code by address, without adding a reference, so the class is
// registered to the module that defines ViewProc.
HINSTANCE ModuleInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
  return module;
}

// Fills the whole client area through the DC brush, which needs no brush object to be created or
// freed.
void Paint(HWND hwnd, HDC dc) {
  RECT client = {};
  GetClientRect(hwnd, &client);
  SetDCBrushColor(dc, kFrameColour);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

std::string Shown(HWND view) {
  return IsWindowVisible(GetAncestor(view, GA_ROOT)) ? "1" : "0";
}

// The callback is cleared before it runs, so it runs at most once, and a callback that sets a new
// one keeps it for the next frame.
void DrawFrame(FlutterDesktopView& view) {
  const HDC dc = GetDC(view.hwnd);
  Paint(view.hwnd, dc);
  ReleaseDC(view.hwnd, dc);
  ++view.frames;
  stand_in::Record("frame " + std::to_string(view.frames) + " shown " + Shown(view.hwnd));
  auto& engine = *view.engine;
  if (engine.next_frame_callback != nullptr) {
    const auto callback = engine.next_frame_callback;
    engine.next_frame_callback = nullptr;
    callback(engine.next_frame_user_data);
    stand_in::Record("next frame callback ran, shown " + Shown(view.hwnd));
  }
  // Only the first frame starts the Dart side's steps.
  if (view.frames == 1) engine.dart.Start();
}

LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The view pointer arrives as the create parameter and is stored here, so later messages find
  // it; without it, messages get default handling.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  auto* view = reinterpret_cast<FlutterDesktopView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (view == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case stand_in::kFrameMessage:
      DrawFrame(*view);
      return 0;
    case stand_in::kDartStepMessage:
      view->engine->dart.RunSteps();
      return 0;
    case stand_in::kDartAnswerMessage:
      view->engine->dart.DeliverAnswer();
      return 0;
    case WM_TIMER:
      view->engine->dart.OnTimer();
      return 0;
    // Returning 1 claims the background as erased, because WM_PAINT fills the whole client area
    // anyway.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd, &paint);
      Paint(hwnd, dc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

bool RegisterViewClass() {
  // Registration happens once per process, and a failed result is remembered, so every later view
  // creation fails too.
  static const bool registered = [] {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = ViewProc;
    window_class.hInstance = ModuleInstance();
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kViewClassName;
    return RegisterClassW(&window_class) != 0;
  }();
  return registered;
}

}  // namespace

extern "C" FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(
    int width, int height, FlutterDesktopEngineRef engine) {
  // Owning the engine at once deletes it on every failure path below.
  std::unique_ptr<FlutterDesktopEngine> owned(engine);
  if (!owned) return nullptr;
  if (stand_in::FailureRequested(L"view") || !RegisterViewClass()) {
    stand_in::Record("view failed");
    return nullptr;
  }
  auto controller = std::make_unique<FlutterDesktopViewController>();
  controller->engine = std::move(owned);
  controller->view.engine = controller->engine.get();
  // A child of HWND_MESSAGE is a message-only window, never shown; it exists to receive the posted
  // frame, step, answer and timer messages.
  controller->view.hwnd =
      CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                      HWND_MESSAGE, nullptr, ModuleInstance(), &controller->view);
  if (controller->view.hwnd == nullptr) {
    stand_in::Record("view failed");
    return nullptr;
  }
  // The Dart side posts its step and timer messages to this window, so Attach must precede the
  // first frame.
  controller->engine->dart.Attach(controller->view.hwnd);
  stand_in::Record("view " + std::to_string(width) + "x" + std::to_string(height));
  return controller.release();
}

extern "C" void FlutterDesktopViewControllerDestroy(FlutterDesktopViewControllerRef controller) {
  if (controller == nullptr) return;
  const HWND hwnd = controller->view.hwnd;
  if (IsWindow(hwnd)) {
    // Clearing the stored pointer first sends messages during destruction down the default path
    // instead of to the view about to be deleted.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
  delete controller;
  stand_in::Record("view controller destroyed");
}

extern "C" FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  return &controller->view;
}

extern "C" void FlutterDesktopViewControllerForceRedraw(
    FlutterDesktopViewControllerRef controller) {
  // The frame is drawn later, when the view's message loop handles kFrameMessage.
  PostMessageW(controller->view.hwnd, stand_in::kFrameMessage, 0, 0);
}

extern "C" bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef, HWND, UINT, WPARAM, LPARAM, LRESULT*) {
  // Always declines, leaving every top-level message to the window's own handling.
  return false;
}

extern "C" HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  return view->hwnd;
}
