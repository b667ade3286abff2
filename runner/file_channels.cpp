/*
 * Serves the two file channels. The opener accepts only a plain local path that resolves to an
 * existing file or folder, then hands it to the shell. The incoming-file call passes its result to
 * IncomingFiles, which answers it later.
 */
#include "runner/file_channels.h"

#include <windows.h>

#include <shellapi.h>

#include "runner/file_paths.h"
#include "runner/incoming_files.h"
#include "runner/runner_names.h"
#include "runner/text_conversion.h"

namespace {

// ShellExecuteW reports success with a value above 32.
constexpr INT_PTR kShellExecuteSuccess = 32;

// A path with no scheme or stream name: a colon only as the drive separator.
bool IsPlainPath(const std::wstring& path) {
  const size_t colon = path.find(L':');
  return colon == std::wstring::npos || (colon == 1 && path.find(L':', 2) == std::wstring::npos);
}

bool OpenWithShell(const std::string& utf8_path) {
  const std::wstring path = Utf8ToWide(utf8_path);
  // Scheme-style or stream paths are refused before the shell sees them.
  if (path.empty() || !IsPlainPath(path)) return false;
  const std::wstring full_path = FullPath(path);
  if (!PathExists(full_path)) return false;
  const HINSTANCE opened =
      ShellExecuteW(nullptr, L"open", full_path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // A value of 32 or less is a ShellExecuteW error code.
  return reinterpret_cast<INT_PTR>(opened) > kShellExecuteSuccess;
}

}  // namespace

void HandleFileOpenerCall(const flutter::MethodCall<>& call,
                          std::unique_ptr<flutter::MethodResult<>> result) {
  if (call.method_name() != kOpenFileMethod) {
    result->NotImplemented();
    return;
  }
  // Null arguments or a non-string argument both end in the invalid-argument error.
  const auto* path = call.arguments() ? std::get_if<std::string>(call.arguments()) : nullptr;
  if (path == nullptr) {
    result->Error("invalid-argument", "A file path is required.");
    return;
  }
  // The answer is a bool: false when the path was refused, does not exist, or the shell could not
  // open it.
  result->Success(flutter::EncodableValue(OpenWithShell(*path)));
}

void HandleIncomingFileCall(const flutter::MethodCall<>& call,
                            std::unique_ptr<flutter::MethodResult<>> result, IncomingFiles& files) {
  if (call.method_name() != kGetPendingFilesMethod) {
    result->NotImplemented();
    return;
  }
  // Ownership of the result moves to files, which now answers the call.
  files.TakePending(std::move(result));
}
