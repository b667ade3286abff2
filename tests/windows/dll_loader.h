/*
 * Loads morlix_dwg.dll from the running executable's folder and resolves its morlix_dwg_export
 * entry into convert. The module and convert stay null when the file or the export is missing. The
 * module is freed on destruction, and copying is deleted so that it is freed only once.
 */
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// morlix_dwg.dll from the folder of the running executable, loaded at run time
// as the application loads it.
class DwgLibrary {
 public:
  using ExportFunction = int32_t (*)(const char*, const char*, int32_t*, char*, uint64_t);

  DwgLibrary() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    module_ = LoadLibraryW((folder + L"\\morlix_dwg.dll").c_str());
    if (module_ != nullptr) {
      convert = reinterpret_cast<ExportFunction>(
          reinterpret_cast<void (*)(void)>(GetProcAddress(module_, "morlix_dwg_export")));
    }
  }
  ~DwgLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  DwgLibrary(const DwgLibrary&) = delete;
  DwgLibrary& operator=(const DwgLibrary&) = delete;

  HMODULE module() const { return module_; }

  ExportFunction convert = nullptr;

 private:
  HMODULE module_ = nullptr;
};
