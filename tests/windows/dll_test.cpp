// morlix_dwg.dll as the application loads it: LoadLibraryW, then the one export.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/windows/dll_loader.h"

namespace {

std::vector<std::string> ExportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (directory.VirtualAddress == 0) return names;
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* name_offsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(base + name_offsets[i]));
  }
  return names;
}

class DwgDll : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(library.module(), nullptr) << "morlix_dwg.dll beside the test";
    ASSERT_NE(library.convert, nullptr);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder = std::filesystem::path(temp) / ("morlix-dll-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    output = (folder / "out.jsonl").string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  DwgLibrary library;
  std::filesystem::path folder;
  std::string output;
};

TEST_F(DwgDll, ExportsOnlyTheEntry) {
  EXPECT_EQ(ExportedNames(library.module()), std::vector<std::string>{"morlix_dwg_export"});
}

TEST_F(DwgDll, RejectsNullArgumentsWithoutTouchingAnything) {
  const std::string input = (folder / "in.dwg").string();
  struct Case {
    const char* name;
    const char* input;
    const char* output;
    bool with_skipped;
  };
  const Case cases[] = {
      {"null input path", nullptr, output.c_str(), true},
      {"null output path", input.c_str(), nullptr, true},
      {"null skipped count", input.c_str(), output.c_str(), false},
  };
  for (const auto& call : cases) {
    SCOPED_TRACE(call.name);
    int32_t skipped = 12345;
    char error[64];
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(library.convert(call.input, call.output, call.with_skipped ? &skipped : nullptr,
                              error, sizeof error),
              -1);
    EXPECT_STREQ(error, "Invalid import arguments");
    EXPECT_EQ(skipped, 12345);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

TEST_F(DwgDll, CutsTheMessageToTheCallersBuffer) {
  int32_t skipped = 0;
  char error[16];
  std::memset(error, 'x', sizeof error);
  EXPECT_EQ(library.convert(nullptr, nullptr, &skipped, error, 1), -1);
  EXPECT_EQ(error[0], '\0');
  EXPECT_EQ(error[1], 'x') << "nothing beyond the given size";
  EXPECT_EQ(library.convert(nullptr, nullptr, &skipped, error, 10), -1);
  EXPECT_STREQ(error, "Invalid i");
  EXPECT_EQ(library.convert(nullptr, nullptr, &skipped, nullptr, 10), -1);
}

TEST_F(DwgDll, FailsOnAMissingDrawingWithAMessageAndNoOutput) {
  const std::string missing = (folder / "missing.dwg").string();
  int32_t skipped = 12345;
  char error[256] = {};
  EXPECT_EQ(library.convert(missing.c_str(), output.c_str(), &skipped, error, sizeof error), -1);
  EXPECT_STRNE(error, "");
  EXPECT_EQ(skipped, 12345);
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
