#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One glyph of a test font: its code, shape program and box.
struct FontGlyph {
  std::uint16_t code = 0;
  std::vector<std::uint8_t> shape;
  std::int16_t min_x = 0;
  std::int16_t min_y = 0;
  std::int16_t max_x = 10;
  std::int16_t max_y = 10;
};

// A font file in the reader's container: header, index at 16, then the
// glyph records in index order; padded to the 24-byte minimum.
std::vector<std::uint8_t> font_image(const std::vector<FontGlyph>& glyphs,
                                     std::uint16_t version = 1);

// A small valid font: a line glyph, an arc glyph, a bulge glyph and one
// that uses the first as a subshape.
std::vector<std::uint8_t> sample_font_image();

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fresh folder under the system temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable; restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Changes the working directory; restores it.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& path);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace testsupport
