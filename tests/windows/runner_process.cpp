/*
 * Lets tests launch the morlix_flutter.exe next to the test executable and watch it through its
 * log file and its window. RunnerProcess quotes the arguments into a command line and sets the
 * log, script and failure environment variables only around CreateProcessW, so the child inherits
 * them. A child still running when the object is destroyed is killed. Log checks re-read the whole
 * file on each poll, and WaitUntil polls every 20 ms until its condition holds or the time runs
 * out.
 */
#include "tests/windows/runner_process.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runner/runner_names.h"

namespace runner_test {

namespace {

constexpr DWORD kPollMs = 20;

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t unit : argument) {
    if (unit == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled plus one more to escape the quote; elsewhere they
    // stay as they are. For example, a\"b becomes a\\\"b inside the quotes.
    quoted.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += unit;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

struct WindowSearch {
  DWORD process_id;
  HWND found;
};

// EnumWindows callback: the first top-level window of the process with the runner's class and
// title ends the enumeration by returning FALSE.
BOOL CALLBACK MatchRunnerWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t class_name[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, class_name, 64);
  GetWindowTextW(window, title, 64);
  if (owner == search->process_id && std::wstring(class_name) == kWindowClassName &&
      std::wstring(title) == kWindowTitle) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::wstring TestFolder() {
  wchar_t path[MAX_PATH] = {};
  // The program under test is looked for in this same folder.
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path().wstring();
}

std::string Utf8(const std::wstring& text) {
  // A zero-length input makes the conversion call fail, so an empty string returns here.
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

TempFolder::TempFolder() {
  static int counter = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // Process id plus a per-process counter keeps folders apart across fixtures in one run and
  // across runs at once.
  path_ = std::wstring(temp) + L"morlix-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(++counter);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal, such as a file still held open, from throwing
  // in a destructor.
  std::filesystem::remove_all(path_, ignored);
}

void WriteTextFile(const std::wstring& path, const std::string& content) {
  // Binary mode writes the bytes unchanged; the temporary stream is flushed and closed at the end
  // of the statement.
  std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // A trailing CR is dropped so lines written with CRLF compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  // The condition is checked at least once, even with a zero timeout.
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    Sleep(kPollMs);
  }
  return true;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return LineIndex(lines, line) >= 0;
}

bool WaitForLine(const std::wstring& log, const std::string& line, DWORD timeout_ms) {
  // The whole log is read again on each poll, so lines the child writes at any time are seen.
  return WaitUntil([&] { return HasLine(ReadLines(log), line); }, timeout_ms);
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
  std::vector<std::string> matching;
  for (const auto& line : lines) {
    if (line.rfind(prefix, 0) == 0) matching.push_back(line);
  }
  return matching;
}

int LineIndex(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return static_cast<int>(i);
  }
  return -1;
}

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
  // An empty value removes the variable instead of setting it to "", so the child sees it as
  // unset.
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  // Removes the variable on the way out; any earlier value is not put back.
  SetEnvironmentVariableW(name_, nullptr);
}

RunnerProcess::RunnerProcess(const RunnerOptions& options) {
  // Set in this process only while the constructor runs; a null environment in CreateProcessW
  // gives the child a copy of them.
  const ScopedEnvironment log(L"FLUTTER_STAND_IN_LOG", options.log);
  const ScopedEnvironment dart(L"FLUTTER_STAND_IN_DART", options.dart_script);
  const ScopedEnvironment failure(L"FLUTTER_STAND_IN_FAIL", options.failure);
  const std::wstring program = TestFolder() + L"\\morlix_flutter.exe";
  std::wstring command_line = Quoted(program);
  for (const auto& argument : options.arguments) command_line += L" " + Quoted(argument);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  const wchar_t* directory =
      options.working_directory.empty() ? nullptr : options.working_directory.c_str();
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory, &startup, &process_)) {
    // On failure the process information is reset to all zeros.
    process_ = {};
  }
}

RunnerProcess::~RunnerProcess() {
  if (!started()) return;
  // A child still running is killed with exit code 99 and waited for, so it lets go of its files
  // before the test's folder is removed.
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, kTimeoutMs);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

std::optional<DWORD> RunnerProcess::WaitForExit(DWORD timeout_ms) {
  // Gives nullopt both when the process never started and when it does not exit in time.
  if (!started() || WaitForSingleObject(process_.hProcess, timeout_ms) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

HWND RunnerProcess::WaitForWindow(DWORD timeout_ms) const {
  WindowSearch search = {process_.dwProcessId, nullptr};
  // The result is not needed: search.found stays null on timeout.
  WaitUntil(
      [&] {
        EnumWindows(MatchRunnerWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout_ms);
  return search.found;
}

void RunnerProcess::Close() const {
  // Posts WM_CLOSE and returns without waiting; callers follow with WaitForExit.
  if (const HWND window = WaitForWindow()) PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace runner_test
