/*
 * Turns a drawing's font name into a contained, lower-case .shx file name and searches an ordered
 * list of directories for it. safe_font_file_name rejects names that could reach outside those
 * directories; find_font_file stops at the first directory holding a regular file of that name.
 * The filesystem queries catch conversion errors, so odd names give false or no stamp instead of
 * throwing.
 */
#include "cad/font_search.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace cad {

namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

std::string lower_bytes(std::string text) {
  // Bytes pass through unsigned char so values above 127 never reach tolower as negative numbers.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The directories searched, in order.
std::vector<std::string> font_directories(const std::string& directory) {
  std::vector<std::string> directories;
  if (!directory.empty()) directories.push_back(directory);
  const char* font_path = std::getenv("ACAD_FONTPATH");
  if (font_path != nullptr && *font_path != '\0') directories.emplace_back(font_path);
  const char* program_files = std::getenv("PROGRAMFILES");
  if (program_files != nullptr && *program_files != '\0') {
    directories.push_back(std::string(program_files) + "/Autodesk/AutoCAD/Fonts");
  }
  // These relative directories resolve against the process's working directory.
  for (const char* local : {".", "./fonts", "./Fonts", "./test_data"}) {
    directories.emplace_back(local);
  }
  return directories;
}

}  // namespace

std::string safe_font_file_name(const std::string& name) {
  if (name.empty() || is_separator(name.front())) return {};
  if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos) return {};
  std::size_t start = 0;
  // Runs to i == size so the last component is checked too. Example: "fonts\Txt" splits at the
  // backslash (index 5), neither part is "..", start ends at 6 and the result is "txt.shx".
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !is_separator(name[i])) continue;
    // Only a component that is exactly ".." matches; "." and "..x" pass.
    if (name.compare(start, i - start, "..") == 0) return {};
    if (i < name.size()) start = i + 1;
  }
  std::string file = lower_bytes(name.substr(start));
  // A trailing separator leaves an empty last component, as in "fonts/", which is rejected.
  if (file.empty()) return {};
  // Tested on the lowered name, so "TXT.SHX" does not get a second extension.
  if (!ends_with(file, ".shx")) file += ".shx";
  return file;
}

bool find_font_file(const std::string& name, std::string& path, const std::string& directory) {
  const std::string file = safe_font_file_name(name);
  if (file.empty()) return false;
  for (const std::string& dir : font_directories(directory)) {
    // Directory and file are always joined with '/'.
    std::string candidate = dir + "/" + file;
    if (!is_regular_font_file(candidate)) continue;
    path = std::move(candidate);
    return true;
  }
  return false;
}

bool is_regular_font_file(const std::string& path) {
  try {
    std::error_code error;
    // The error_code overload reports a failed query as false instead of throwing; a missing file
    // also gives false.
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
  } catch (const std::system_error&) {
    return false;  // a name the platform cannot convert
  }
}

std::optional<FontFileStamp> font_file_stamp(const std::string& path) {
  try {
    const std::filesystem::path file(path);
    std::error_code error;
    FontFileStamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    stamp.modified = std::filesystem::last_write_time(file, error);
    // Either query failing gives no stamp, and the registry then never serves that path's failure
    // from memory.
    if (error) return std::nullopt;
    return stamp;
  } catch (const std::system_error&) {
    return std::nullopt;  // a name the platform cannot convert
  }
}

}  // namespace cad
