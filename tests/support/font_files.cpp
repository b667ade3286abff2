/*
 * Builds font file images from glyph lists and writes bytes to disk. Also gives a test a private
 * temporary folder, a temporary value for an environment variable, or a temporary working
 * directory. font_image writes a 16-byte header, then an index of 7-byte entries, then one record
 * per glyph. Each index entry's offset is left as zero and filled in once its record's position is
 * known. Each scoped class saves state in its constructor and puts it back in its destructor, so
 * it must outlive every step that relies on the change.
 */
#include "tests/support/font_files.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace testsupport {

namespace {

// Appends the low `count` bytes of value, least significant first; value 0x1234 with count 2
// appends 0x34 then 0x12.
void put_le(std::vector<std::uint8_t>& bytes, std::uint32_t value, unsigned count) {
  for (unsigned i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Overwrites four bytes in place, so the slot must already exist, as the zero placeholders written
// in the index loop do.
void put_le_at(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> font_image(const std::vector<FontGlyph>& glyphs, std::uint16_t version) {
  std::vector<std::uint8_t> bytes;
  // The glyph count is cut to 16 bits; the version, count, index offset and two zero words make
  // exactly 16 bytes, so the index starts at 16.
  put_le(bytes, version, 2);
  put_le(bytes, static_cast<std::uint32_t>(glyphs.size()), 2);
  put_le(bytes, 16, 4);  // index offset
  put_le(bytes, 0, 4);
  put_le(bytes, 0, 4);
  std::vector<std::size_t> offset_slots;
  for (const FontGlyph& glyph : glyphs) {
    put_le(bytes, glyph.code, 2);
    put_le(bytes, 0, 1);  // no name
    // Remembers where this entry's 4-byte offset sits so the record loop can patch it.
    offset_slots.push_back(bytes.size());
    put_le(bytes, 0, 4);
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const FontGlyph& glyph = glyphs[i];
    // A record starts at the current end; with one glyph the index ends at 16 + 7 = 23, so that
    // record starts at 23.
    put_le_at(bytes, offset_slots[i], static_cast<std::uint32_t>(bytes.size()));
    for (const std::int16_t value : {glyph.min_x, glyph.min_y, glyph.max_x, glyph.max_y}) {
      put_le(bytes, static_cast<std::uint16_t>(value), 2);
    }
    put_le(bytes, static_cast<std::uint32_t>(glyph.shape.size()), 4);
    bytes.insert(bytes.end(), glyph.shape.begin(), glyph.shape.end());
  }
  // An empty glyph list leaves only the 16-byte header, which is padded with zeros to 24 bytes.
  if (bytes.size() < 24) bytes.resize(24);
  return bytes;
}

std::vector<std::uint8_t> sample_font_image() {
  return font_image({
      {65, {1, 10, 0, 8, 0, 10, 0}},
      {66, {1, 10, 0, 10, 0x08, 100, 0, 16, 32, 11, 0, 64, 0, 40, 1, 0}},
      {67, {1, 0, 0, 12, 20, 0, 40, 13, 5, 5, 0, 5, 0, 236, 0, 0, 0, 0}},
      {68, {2, 5, 5, 7, 65, 0, 5, 1, 3, 3, 6, 9, 1, 1, 2, 2, 0, 0, 3, 2, 0, 4, 3, 0, 8, 4, 4, 0}},
  });
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TempFolder::TempFolder() {
  // The process id plus this per-process counter gives every folder a distinct name, even when two
  // processes run at once.
  static std::atomic<unsigned> serial{0};
  // The release and sanitizer trees may run the same test at once.
  std::string name = "morlix_fonts_";
  name += std::to_string(::getpid());
  name += '_';
  name += std::to_string(serial++);
  path_ = std::filesystem::temp_directory_path() / name;
  // Clears any leftover folder of the same name so the test starts empty.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied now, because the pointer getenv returns may not survive the setenv
  // below.
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  // A variable that was unset before is unset again rather than set to an empty string.
  if (saved_) {
    ::setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

// The old directory is saved first; if the change throws, the constructor fails and the working
// directory stays as it was.
ScopedCwd::ScopedCwd(const std::filesystem::path& path) : saved_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

}  // namespace testsupport
