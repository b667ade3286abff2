/*
 * Passes a file path from a second launch to the running window through WM_COPYDATA, and reads it
 * back on the receiving side. The sender finds the window by class and title, resolves the first
 * command-line argument to a full existing path, and sends it as NUL-terminated UTF-16 tagged with
 * kFileHandOffTag. The receiver checks the tag, the byte bounds and the terminator before
 * converting to UTF-8. Both sides share the same size limits.
 */
#include "runner/file_handoff.h"

#include <shellapi.h>

#include <algorithm>

#include "runner/file_paths.h"
#include "runner/runner_names.h"
#include "runner/text_conversion.h"

namespace {

constexpr UINT kSendTimeoutMs = 5000;
// The longest Windows path and its NUL.
constexpr DWORD kMaxHandOffBytes = 32768 * sizeof(wchar_t);
// One character and its NUL, 4 bytes, is the shortest path accepted.
constexpr DWORD kMinHandOffBytes = 2 * sizeof(wchar_t);

bool SendToRunningWindow(const wchar_t* argument) {
  const HWND window = FindWindowW(kWindowClassName, kWindowTitle);
  if (window == nullptr) return false;
  const std::wstring path = FullPath(argument);
  if (!PathExists(path)) return false;
  // Example: C:\a.txt has 8 units, so it takes 18 bytes with its NUL.
  const DWORD size = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
  if (size > kMaxHandOffBytes) return false;
  COPYDATASTRUCT message = {};
  message.dwData = kFileHandOffTag;
  message.cbData = size;
  message.lpData = const_cast<wchar_t*>(path.c_str());
  // A minimized window is restored and brought forward before the send.
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  DWORD_PTR reply = 0;
  const LRESULT sent =
      SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message),
                          SMTO_ABORTIFHUNG, kSendTimeoutMs, &reply);
  // Only a nonzero reply counts as delivered; a timeout, a hung window or a refusal all give
  // false.
  return sent != 0 && reply != 0;
}

}  // namespace

bool ForwardFileToRunningInstance() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return false;
  // arguments[0] is the program itself, so the file is the next argument.
  const bool delivered = count >= 2 && SendToRunningWindow(arguments[1]);
  // Freed on every path, since CommandLineToArgvW allocates with LocalAlloc.
  LocalFree(arguments);
  return delivered;
}

std::string ReadFileHandOff(LPARAM copy_data) {
  const auto* message = reinterpret_cast<const COPYDATASTRUCT*>(copy_data);
  if (message == nullptr || message->dwData != kFileHandOffTag || message->lpData == nullptr ||
      message->cbData < kMinHandOffBytes || message->cbData > kMaxHandOffBytes) {
    return {};
  }
  const auto* units = static_cast<const wchar_t*>(message->lpData);
  // cbData counts bytes: 18 bytes gives 9 units to scan.
  const auto* end = units + message->cbData / sizeof(wchar_t);
  const auto* terminator = std::find(units, end, L'\0');
  // A NUL must appear inside the data and must not come first, so units is a non-empty string that
  // ends within the buffer.
  if (terminator == end || terminator == units) return {};
  return WideToUtf8(units);
}
