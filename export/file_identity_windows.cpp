// Narrow paths are read in the ANSI code page, as the library's file streams
// read them; mingw's std::filesystem reads them as Latin-1 and would compare
// other names for some of them.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "export/file_identity.h"

namespace dwg {

namespace {

// Opened with no access and full sharing: blocks no other open of the file.
bool read_file_identity(const char* path, BY_HANDLE_FILE_INFORMATION& identity) {
  const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool read = GetFileInformationByHandle(file, &identity) != 0;
  CloseHandle(file);
  return read;
}

}  // namespace

bool same_file(const char* first_path, const char* second_path) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!read_file_identity(first_path, first) || !read_file_identity(second_path, second)) {
    return false;
  }
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace dwg
#endif
