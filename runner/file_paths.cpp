/*
 * Resolves paths to absolute form and checks whether they exist, returning empty or false instead
 * of failing.
 */
#include "runner/file_paths.h"

#include <windows.h>

#include <vector>

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return {};
  // With a zero-size buffer, the call returns the needed size including the NUL.
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::vector<wchar_t> buffer(size);
  const DWORD length = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
  // A length not below size means the buffer proved too small, which is treated as failure.
  if (length == 0 || length >= size) return {};
  return std::wstring(buffer.data(), length);
}

bool PathExists(const std::wstring& path) {
  return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
