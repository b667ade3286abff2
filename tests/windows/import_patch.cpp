/*
 * Redirects a call that goes through the test executable's own import table. It walks the
 * executable's PE import descriptors to the entry for the named function of the named DLL.
 * ImportPatch saves that entry's address and writes the replacement on construction, and writes
 * the saved address back on destruction.
 */
#include "tests/windows/import_patch.h"

#include <windows.h>

#include <cstring>

namespace {

void Store(void** slot, void* value) {
  DWORD protection = 0;
  // The page must be writable for the store; its previous protection is put back right after.
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
}

void** FindImportSlot(const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return nullptr;
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    // DLL names are compared without regard to case; function names, at the strcmp below, must
    // match exactly.
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    // The name table and the address table run in parallel, so the same index in both refers to
    // one import.
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // Imports by ordinal carry no name and cannot match.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

}  // namespace

ImportPatch::ImportPatch(const char* dll, const char* function, void* replacement)
    : slot_(FindImportSlot(dll, function)) {
  // When the import is not found, nothing is changed: original() stays null and the destructor
  // does nothing.
  if (slot_ == nullptr) return;
  original_ = *slot_;
  Store(slot_, replacement);
}

ImportPatch::~ImportPatch() {
  if (slot_ != nullptr) Store(slot_, original_);
}
