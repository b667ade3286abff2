#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cad {

// The file a drawing's font name may open: its last path component ('/' or
// '\\'), lower-cased, with ".shx" appended when missing. Empty for a name
// that could reach outside the font directories: one with a colon (a drive
// or a stream), a rooted or UNC prefix, a ".." component or a NUL byte.
std::string safe_font_file_name(const std::string& name);

// Looks for the font in `directory`, ACAD_FONTPATH (one directory, not a
// list), PROGRAMFILES/Autodesk/AutoCAD/Fonts (empty ones are skipped), ".",
// "./fonts", "./Fonts" and "./test_data"; the first regular file found goes
// to `path`.
bool find_font_file(const std::string& name, std::string& path, const std::string& directory);

// True for an existing regular file; false when the path cannot be
// represented or queried.
bool is_regular_font_file(const std::string& path);

// What tells one content of a file from another without reading it.
struct FontFileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  bool operator==(const FontFileStamp&) const = default;
};

// The stamp of an existing file; none when it cannot be queried.
std::optional<FontFileStamp> font_file_stamp(const std::string& path);

}  // namespace cad
