/*
 * Writes log lines to the file named by FLUTTER_STAND_IN_LOG, rereading the variable and reopening
 * the file for each line, and checks the failure switch FLUTTER_STAND_IN_FAIL.
 */
#include "platform/embedding/record.h"

#include <windows.h>

#include <flutter_stand_in.h>

#include "platform/embedding/text.h"

namespace stand_in {

void Record(const std::string& line) {
  const std::wstring path = EnvironmentValue(L"FLUTTER_STAND_IN_LOG");
  if (path.empty()) return;
  // OPEN_ALWAYS creates the log on first use, and FILE_APPEND_DATA puts each line at the end.
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

bool FailureRequested(const wchar_t* step) {
  // Only an exact, whole-value match fails the step.
  return EnvironmentValue(L"FLUTTER_STAND_IN_FAIL") == step;
}

}  // namespace stand_in

extern "C" void FlutterStandInRecord(const char* line) {
  if (line != nullptr) stand_in::Record(line);
}
