/*
 * Checks how the export entry point fails: an unreadable, empty, too small or unsupported-version
 * input, null arguments, a short error buffer, an output file that cannot be created, and a
 * damaged page header. Most cases run through the shared run_export helper and then check the
 * returned -1, the exact message, the untouched skipped count and the absence of an output file.
 * The null-argument and buffer cases call morlix_dwg_export directly, so they can hand it null
 * pointers and error buffers of chosen sizes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morlix_dwg.h"
#include "tests/integration/export_support.h"
#include "tests/support/samples.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns the path as a string so a case can write its input inline. The write is not checked.
std::string write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// A zero-filled image of the given size with a six-character version string at its start. The
// version text must hold at least six bytes.
Bytes header_of(const char* version, std::size_t size) {
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), version, 6);
  return bytes;
}

TEST(ExportErrors, InputThatCannotBeReadCreatesNoOutput) {
  const testsupport::ScratchDir dir;
  const std::string missing = (dir / "missing.dwg").string();
  struct Case {
    const char* name;
    std::string input;
    std::string message;
  };
  // An empty file and a 255-byte file get different messages, so any input below 256 bytes is too
  // small even when its version string is valid.
  const Case cases[] = {
      {"missing file", missing, "Cannot open DWG: " + missing},
      {"directory", (dir / "").string(), "Cannot open DWG: " + (dir / "").string()},
      {"empty file", write_file(dir / "empty.dwg", {}), "DWG file is empty"},
      {"under 256 bytes", write_file(dir / "small.dwg", header_of("AC1015", 255)),
       "DWG data too small"},
      {"R13", write_file(dir / "r13.dwg", header_of("AC1012", 4096)),
       "Unsupported DWG version: AC1012"},
      {"R2.10", write_file(dir / "r2.dwg", header_of("AC2.10", 4096)),
       "Unsupported DWG version: AC2.10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto output = dir / "out.jsonl";
    const testsupport::ExportResult run = testsupport::run_export(c.input, output.string());
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.message, c.message);
    // skipped stays at -7, the value it starts at, so a failed export leaves the count unwritten.
    EXPECT_EQ(run.skipped, -7);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

TEST(ExportErrors, NullArgumentsAreRejected) {
  const testsupport::ScratchDir dir;
  const std::string output = (dir / "out.jsonl").string();
  std::int32_t skipped = -7;
  char error[64];
  struct Case {
    const char* input;
    const char* output;
    std::int32_t* skipped;
  };
  const Case cases[] = {
      {nullptr, output.c_str(), &skipped},
      {"in.dwg", nullptr, &skipped},
      {"in.dwg", output.c_str(), nullptr},
  };
  for (const Case& c : cases) {
    // Filled with 'x' beforehand, so the string check proves a terminated message was written.
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(morlix_dwg_export(c.input, c.output, c.skipped, error, sizeof error), -1);
    EXPECT_STREQ(error, "Invalid import arguments");
    EXPECT_EQ(skipped, -7);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // All pointers null with a zero buffer size still return -1.
  EXPECT_EQ(morlix_dwg_export(nullptr, nullptr, nullptr, nullptr, 0), -1);
}

TEST(ExportErrors, MessagesAreCutToTheBuffer) {
  struct Case {
    std::uint64_t size;
    const char* expected;
  };
  // A 1-byte buffer holds only the terminator, 10 bytes hold nine characters, and 25 bytes exactly
  // fit the 24-character message plus its terminator.
  const Case cases[] = {{1, ""}, {10, "Invalid i"}, {25, "Invalid import arguments"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<char> buffer(c.size + 4, 'x');
    EXPECT_EQ(morlix_dwg_export(nullptr, "out", nullptr, buffer.data(), c.size), -1);
    EXPECT_STREQ(buffer.data(), c.expected);
    // The rest of the buffer after the message, up to the given size, is zero-filled.
    for (std::uint64_t i = std::strlen(c.expected); i < c.size; ++i) EXPECT_EQ(buffer[i], '\0');
    // Bytes past the given size are never touched.
    for (std::uint64_t i = c.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 'x');
  }
  std::vector<char> untouched(8, 'x');
  // With size 0 nothing at all is written, not even a terminator.
  EXPECT_EQ(morlix_dwg_export(nullptr, "out", nullptr, untouched.data(), 0), -1);
  EXPECT_EQ(untouched, std::vector<char>(8, 'x'));
}

// The input parses, and creating the output then fails because its folder does not exist.
TEST(ExportErrors, UnwritableOutputIsReportedAfterTheParse) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  const auto input = testsupport::samples_dir() / "2000" / "Line.dwg";
  const auto output = dir / "no-such-folder" / "out.jsonl";
  const testsupport::ExportResult run = testsupport::run_export(input.string(), output.string());
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.message, "Cannot create converted drawing");
  EXPECT_EQ(run.skipped, -7);
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(ExportErrors, DamagedR2004PageHeaderFailsTheConversion) {
  REQUIRE_SAMPLES();
  const testsupport::ScratchDir dir;
  for (const char* folder : {"2004", "2010", "2013", "2018"}) {
    SCOPED_TRACE(folder);
    const auto drawings = testsupport::sample_drawings(folder);
    ASSERT_FALSE(drawings.empty());
    Bytes bytes = testsupport::read_file(drawings.front());
    ASSERT_GT(bytes.size(), 0x100u);
    // The encrypted file header that locates the page map.
    for (std::size_t i = 0x80; i < 0x100; ++i) bytes[i] ^= 0x5A;
    const std::string input = write_file(dir / "damaged.dwg", bytes);
    const auto output = dir / "out.jsonl";
    const testsupport::ExportResult run = testsupport::run_export(input, output.string());
    EXPECT_EQ(run.result, -1);
    EXPECT_FALSE(run.message.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace
