#pragma once

#include <windows.h>

// The names other programs and the Dart side know the runner by.

inline constexpr wchar_t kWindowClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";
inline constexpr wchar_t kWindowTitle[] = L"morlix_flutter";

// dwData of the file hand-off WM_COPYDATA: the characters M, L, X, F.
inline constexpr ULONG_PTR kFileHandOffTag = 0x4D4C5846;

inline constexpr char kFileOpenerChannel[] = "morlix/file_opener";
inline constexpr char kOpenFileMethod[] = "openFile";

inline constexpr char kIncomingFileChannel[] = "morlix/incoming_file";
inline constexpr char kGetPendingFilesMethod[] = "getPendingFiles";
inline constexpr char kFileOpenedMethod[] = "fileOpened";
