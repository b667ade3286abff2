// Display and console services of the embedding.
#include <flutter_windows.h>

#include <cstdio>

#include "platform/embedding/record.h"

namespace {

constexpr UINT kDefaultDpi = 96;
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

}  // namespace

// Shcore.dll is loaded at run time, and the monitor's effective horizontal DPI is used when
// GetDpiForMonitor succeeds with a nonzero value. Otherwise the screen's LOGPIXELSX is used, and
// 96 when that is unavailable too.
extern "C" UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor) {
  if (const HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
    const auto get_dpi = reinterpret_cast<GetDpiForMonitorFunction>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    const bool found =
        get_dpi != nullptr && SUCCEEDED(get_dpi(monitor, kEffectiveDpi, &dpi_x, &dpi_y));
    // The library is freed before any return, and only the copied DPI values are kept.
    FreeLibrary(shcore);
    if (found && dpi_x != 0) return dpi_x;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

extern "C" void FlutterDesktopResyncOutputStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  stand_in::Record("output streams resynced");
}
