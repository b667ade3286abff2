// morlix_dwg.dll as the application loads it: LoadLibraryW, then the one export.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/windows/dll_loader.h"

namespace {

// A loaded module's handle is its base address, so the PE headers are read in place. The DOS
// header's e_lfanew leads to the NT headers, whose export directory lists name offsets relative to
// the base. A module with no export directory yields an empty list.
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

constexpr const char* kSameFileMessage = "The output file is the drawing being read";

// Narrow paths, read in the ANSI code page as the DLL reads them.
std::string FileBytes(const std::string& path) {
  // A file that cannot be read gives an empty string, which the tests take to mean the samples are
  // missing.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True only when every byte was written.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

constexpr const char* kSamplePath = MORLIX_WINE_SAMPLES_DIR "/2000/Line.dwg";

class DwgDll : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test before its body runs.
    ASSERT_NE(library.module(), nullptr) << "morlix_dwg.dll beside the test";
    ASSERT_NE(library.convert, nullptr);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // One folder per process, so test runs going on at the same time do not share files.
    folder = std::filesystem::path(temp) / ("morlix-dll-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    output = (folder / "out.jsonl").string();
  }
  void TearDown() override {
    // Cleanup errors are swallowed so that TearDown cannot throw.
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
    // The count and the buffer are preset to values the DLL would overwrite, so any write shows.
    // The message must still arrive null-terminated.
    int32_t skipped = 12345;
    char error[64];
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(library.convert(call.input, call.output, call.with_skipped ? &skipped : nullptr,
                              error, sizeof error),
              -1);
    EXPECT_STREQ(error, "Invalid import arguments");
    EXPECT_EQ(skipped, 12345);
    // The output was never created, so the rejection came before any file was touched.
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

TEST_F(DwgDll, CutsTheMessageToTheCallersBuffer) {
  int32_t skipped = 0;
  char error[16];
  std::memset(error, 'x', sizeof error);
  // With room for one byte, only the terminator is written, and error[1] keeps its 'x'.
  EXPECT_EQ(library.convert(nullptr, nullptr, &skipped, error, 1), -1);
  EXPECT_EQ(error[0], '\0');
  EXPECT_EQ(error[1], 'x') << "nothing beyond the given size";
  // With ten bytes, nine characters are written, followed by the terminator.
  EXPECT_EQ(library.convert(nullptr, nullptr, &skipped, error, 10), -1);
  EXPECT_STREQ(error, "Invalid i");
  // A null buffer is accepted; only the -1 result is checked.
  EXPECT_EQ(library.convert(nullptr, nullptr, &skipped, nullptr, 10), -1);
}

TEST_F(DwgDll, FailsOnAMissingDrawingWithAMessageAndNoOutput) {
  const std::string missing = (folder / "missing.dwg").string();
  int32_t skipped = 12345;
  char error[256] = {};
  EXPECT_EQ(library.convert(missing.c_str(), output.c_str(), &skipped, error, sizeof error), -1);
  // The message text is not fixed; the test checks only that there is one.
  EXPECT_STRNE(error, "");
  EXPECT_EQ(skipped, 12345);
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(DwgDll, RefusesAnOutputThatIsTheDrawingAndKeepsItsBytes) {
  const std::string drawing = FileBytes(kSamplePath);
  if (drawing.empty()) GTEST_SKIP() << "sample drawings missing";
  const std::string local = folder.string();
  // "\x80" is the euro sign in code page 1252, but U+0080 as Latin-1.
  const std::string named = local + "\\drawing \x80.dwg";
  const std::string hard = local + "\\hard.dwg";
  const std::string linked = MORLIX_WINE_LINK_DIR "/drawing.dwg";
  const std::string symbolic = MORLIX_WINE_LINK_DIR "/symbolic.dwg";
  ASSERT_TRUE(WriteBytes(named, drawing));
  // hard.dwg becomes a second name for the same file, so it must be refused even though its path
  // differs.
  ASSERT_TRUE(CreateHardLinkA(hard.c_str(), named.c_str(), nullptr));
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  };
  // Each output names the input's file with another spelling: dot segments, forward slashes with a
  // different case, a hard link, or a symbolic link in either direction.
  const Case cases[] = {
      {"same path", named, named},
      {".\\ spelling", named, local + "\\.\\drawing \x80.dwg"},
      {"..\\ spelling", named, local + "\\sub\\..\\drawing \x80.dwg"},
      {"slashes and other case", named, local + "/DRAWING \x80.DWG"},
      {"hard link", named, hard},
      {"symbolic link", linked, symbolic},
      {"read through a symbolic link", symbolic, linked},
  };
  for (const auto& call : cases) {
    SCOPED_TRACE(call.name);
    // Each case rewrites its input first, so every case starts from the sample's bytes.
    ASSERT_TRUE(WriteBytes(call.input, drawing));
    int32_t skipped = 12345;
    char error[256] = {};
    EXPECT_EQ(
        library.convert(call.input.c_str(), call.output.c_str(), &skipped, error, sizeof error),
        -1);
    EXPECT_STREQ(error, kSameFileMessage);
    EXPECT_EQ(skipped, 12345);
    // The refusal must leave the input's bytes exactly as they were.
    EXPECT_TRUE(FileBytes(call.input) == drawing);
  }
  // The link directory lies outside the temporary folder, so TearDown would not remove this file.
  std::filesystem::remove(linked);
}

// A copy of the drawing is another file: it is replaced like any output.
TEST_F(DwgDll, ReplacesAnotherExistingFile) {
  const std::string drawing = FileBytes(kSamplePath);
  if (drawing.empty()) GTEST_SKIP() << "sample drawings missing";
  const std::string copy = (folder / "copy.dwg").string();
  ASSERT_TRUE(WriteBytes(copy, drawing));
  int32_t skipped = 0;
  char error[256] = {};
  // A first conversion, to a fresh file, gives the reference count and bytes.
  const int32_t fresh = library.convert(kSamplePath, output.c_str(), &skipped, error, sizeof error);
  ASSERT_GT(fresh, 0) << error;
  // Writing onto the copy, which holds the drawing's bytes at another path, must succeed with the
  // same count and produce identical output.
  EXPECT_EQ(library.convert(kSamplePath, copy.c_str(), &skipped, error, sizeof error), fresh);
  EXPECT_TRUE(FileBytes(copy) == FileBytes(output));
}

}  // namespace
