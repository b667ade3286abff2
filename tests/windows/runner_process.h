#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Starting morlix_flutter.exe with the stand-in embedding's log and scripted
// Dart side, and reading what it recorded.
namespace runner_test {

inline constexpr DWORD kTimeoutMs = 30000;

std::wstring TestFolder();
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring Join(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void WriteTextFile(const std::wstring& path, const std::string& content);
// The file's lines without line ends; empty when it does not exist.
std::vector<std::string> ReadLines(const std::wstring& path);
bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms = kTimeoutMs);
bool HasLine(const std::vector<std::string>& lines, const std::string& line);
bool WaitForLine(const std::wstring& log, const std::string& line, DWORD timeout_ms = kTimeoutMs);
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);
// Position of the first line equal to line, or -1.
int LineIndex(const std::vector<std::string>& lines, const std::string& line);

// Sets an environment variable (inherited by started processes) for its lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const std::wstring& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const wchar_t* name_;
};

struct RunnerOptions {
  std::vector<std::wstring> arguments;
  std::wstring working_directory;  // empty: the test's own
  std::wstring log;                // FLUTTER_STAND_IN_LOG
  std::wstring dart_script;        // FLUTTER_STAND_IN_DART
  std::wstring failure;            // FLUTTER_STAND_IN_FAIL
};

class RunnerProcess {
 public:
  explicit RunnerProcess(const RunnerOptions& options);
  ~RunnerProcess();  // ends the process if it still runs
  RunnerProcess(const RunnerProcess&) = delete;
  RunnerProcess& operator=(const RunnerProcess&) = delete;

  bool started() const { return process_.hProcess != nullptr; }
  // The exit code, or nothing when it is still running after timeout_ms.
  std::optional<DWORD> WaitForExit(DWORD timeout_ms = kTimeoutMs);
  // Its runner window, or null.
  HWND WaitForWindow(DWORD timeout_ms = kTimeoutMs) const;
  void Close() const;

 private:
  PROCESS_INFORMATION process_ = {};
};

}  // namespace runner_test
