#pragma once

#include <string>

// The absolute form of path; empty when it has none.
std::wstring FullPath(const std::wstring& path);

// True when path names an existing file or folder.
bool PathExists(const std::wstring& path);
