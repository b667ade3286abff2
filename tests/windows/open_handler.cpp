// Stand-in for a program registered to open a file type: appends its first
// argument as a UTF-8 line to the file named by MORLIX_OPEN_HANDLER_LOG.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t log[MAX_PATH] = {};
  if (argc < 2 || GetEnvironmentVariableW(L"MORLIX_OPEN_HANDLER_LOG", log, MAX_PATH) == 0) return 1;
  const std::wstring argument = argv[1];
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, argument.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string line(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, argument.c_str(), -1, line.data(), size, nullptr, nullptr);
  line.back() = '\n';
  const HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
