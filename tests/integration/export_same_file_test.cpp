/*
 * Checks that the export refuses to write over the drawing it reads, however the output path
 * reaches that file, and that any other existing file is replaced as usual. Each test copies one
 * sample drawing into a scratch folder. DrawingCopy keeps the original bytes, so it can rewrite
 * the copy before each case and check afterwards that the copy is unchanged. A refusal must give
 * result -1 and the exact message, and must leave skipped at its initial -7.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/integration/export_support.h"
#include "tests/support/samples.h"

namespace {

namespace fs = std::filesystem;
using FileBytes = std::vector<unsigned char>;

// Compared for equality with the returned message, so it must match word for word.
constexpr const char* kSameFileMessage = "The output file is the drawing being read";

// A drawing that converts, in a file of the test's own.
struct DrawingCopy {
  FileBytes bytes;
  std::string path;

  // Rewrites the file in place, so links to it stay links to it.
  void write() const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // Byte-for-byte comparison with the bytes held at copy time.
  bool kept() const { return testsupport::read_file(path) == bytes; }
};

DrawingCopy copy_drawing(const testsupport::ScratchDir& dir) {
  DrawingCopy copy{testsupport::read_file(testsupport::samples_dir() / "2000" / "Line.dwg"),
                   (dir / "drawing.dwg").string()};
  copy.write();
  return copy;
}

TEST(ExportSameFile, OutputThatIsTheDrawingIsRefusedAndTheDrawingKept) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  const DrawingCopy drawing = copy_drawing(dir);
  ASSERT_FALSE(drawing.bytes.empty());
  fs::create_directory(dir / "sub");
  fs::create_hard_link(drawing.path, dir / "hard.dwg");
  // The relative target resolves from the link's own folder, so the link reaches the copy whatever
  // the working directory is.
  fs::create_symlink("drawing.dwg", dir / "symbolic.dwg");
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"same path", drawing.path, drawing.path},
      {"./ spelling", drawing.path, (dir / "." / "drawing.dwg").string()},
      {"../ spelling", drawing.path, (dir / "sub" / ".." / "drawing.dwg").string()},
      {"relative path", drawing.path, fs::relative(drawing.path).string()},
      {"hard link", drawing.path, (dir / "hard.dwg").string()},
      {"symbolic link", drawing.path, (dir / "symbolic.dwg").string()},
      {"read through a symbolic link", (dir / "symbolic.dwg").string(), drawing.path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the copy before each case, so a case that changed it cannot leave damage that a
    // later case's kept() check would be blamed for.
    drawing.write();
    const testsupport::ExportResult run = testsupport::run_export(c.input, c.output);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.message, kSameFileMessage);
    // -7 is ExportResult's initial value, so equality means the entry never wrote skipped.
    EXPECT_EQ(run.skipped, -7);
    EXPECT_TRUE(drawing.kept());
  }
}

// A copy of the drawing is another file: it is replaced like any output.
TEST(ExportSameFile, AnotherExistingFileIsReplaced) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  const DrawingCopy drawing = copy_drawing(dir);
  const fs::path fresh = dir / "fresh.jsonl";
  // The run into a new file gives the reference counts and bytes that the replaced file must
  // match.
  const testsupport::ExportResult first = testsupport::run_export(drawing.path, fresh.string());
  ASSERT_GT(first.result, 0);
  const fs::path existing = dir / "copy.dwg";
  fs::copy_file(drawing.path, existing);
  const testsupport::ExportResult run = testsupport::run_export(drawing.path, existing.string());
  EXPECT_EQ(run.result, first.result);
  EXPECT_EQ(run.skipped, first.skipped);
  // The old file must be fully replaced, with none of the drawing bytes it held left behind.
  EXPECT_EQ(testsupport::read_file(existing), testsupport::read_file(fresh));
  EXPECT_TRUE(drawing.kept());
}

}  // namespace
