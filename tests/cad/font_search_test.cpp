/*
 * Tests how a font name from a drawing becomes a file name and where the search looks for it.
 * safe_font_file_name keeps only the last path component, lower-cased, adds .shx when no extension
 * is given, and yields an empty name for anything that could point outside the searched folders.
 * find_font_file then tries a fixed list of folders in order and writes the found path only on
 * success. Scoped helpers switch the working directory and environment variables, so each test
 * sees a known set of places.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cad/font_search.h"
#include "tests/support/font_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedCwd;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

// Makes the parent folders and writes a one-byte file there; the search tests need only its
// presence.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  testsupport::write_bytes(path, {1});
}

TEST(FontSearch, SafeFileNames) {
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"Romans.SHX", "romans.shx"},
      {"txt", "txt.shx"},
      {"a.shx", "a.shx"},
      {"fonts\\Simplex", "simplex.shx"},
      {"sub/dir/GOST 2.303-68.shx", "gost 2.303-68.shx"},
      {"./x", "x.shx"},
      {"..\\..\\x", ""},
      {"../x.shx", ""},
      {"a/../x.shx", ""},
      {"C:\\fonts\\x.shx", ""},
      {"C:x.shx", ""},
      {"x.shx:stream", ""},
      {"/etc/x", ""},
      {"\\x.shx", ""},
      {"\\\\host\\share\\f.shx", ""},
      {"//host/share/f.shx", ""},
      {"fonts/", ""},
      {"", ""},
      {std::string("x\0y", 3), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cad::safe_font_file_name(c.name), c.file);
  }
}

TEST(FontSearch, NamesThatCouldLeaveTheFontFoldersAreNotFound) {
  const TempFolder folder;
  touch(folder / "dir" / "x.shx");
  touch(folder / "x.shx");
  const std::string dir = (folder / "dir").string();
  const std::vector<std::string> names = {"../x.shx",
                                          "..\\x",
                                          "C:\\x.shx",
                                          "C:x.shx",
                                          "/x.shx",
                                          "\\\\host\\share\\x.shx",
                                          (folder / "x.shx").string()};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A failed search must leave the output string as it was.
    std::string path = "untouched";
    EXPECT_FALSE(cad::find_font_file(name, path, dir));
    EXPECT_EQ(path, "untouched");
  }
  std::string path;
  // Only the base name counts, so a name from another folder is looked up in the argument folder;
  // the found path joins folder and file with '/'.
  ASSERT_TRUE(cad::find_font_file("elsewhere\\X", path, dir));
  EXPECT_EQ(path, dir + "/x.shx");
}

TEST(FontSearch, NamesThePlatformCannotQueryAreNotFound) {
  const TempFolder folder;
  std::string path;
  // Names and folders of 5000 characters, too long for the platform to query, give false rather
  // than an error.
  EXPECT_FALSE(cad::find_font_file(std::string(5000, 'a'), path, folder.path().string()));
  EXPECT_FALSE(cad::find_font_file("x", path, folder.path().string() + std::string(5000, 'b')));
  EXPECT_FALSE(cad::is_regular_font_file(std::string(5000, 'c')));
}

// Each place in search order, as the found path reads. The font is put in
// every place from one on; the first of them must win.
TEST(FontSearch, PlacesAreSearchedInOrder) {
  const TempFolder root;
  const ScopedCwd cwd(root.path());
  const std::string argument = (root / "argument").string();
  const std::string font_path = (root / "env;second").string();  // one folder, ';' and all
  const std::string program_files = (root / "programs").string();
  const ScopedEnv font_env("ACAD_FONTPATH", font_path);
  const ScopedEnv program_env("PROGRAMFILES", program_files);
  // Search order: the argument folder, the font path variable, the program files fonts folder,
  // then the working directory and its fonts, Fonts and test_data folders.
  const std::vector<std::string> places = {
      argument + "/romans.shx",
      font_path + "/romans.shx",
      program_files + "/Autodesk/AutoCAD/Fonts/romans.shx",
      "./romans.shx",
      "./fonts/romans.shx",
      "./Fonts/romans.shx",
      "./test_data/romans.shx",
  };
  // This file stays for the whole test; finding it would mean the variable had been split at ';'.
  touch(root / "env" / "romans.shx");  // what a split of the variable at ';' would find
  for (std::size_t first = 0; first < places.size(); ++first) {
    SCOPED_TRACE(places[first]);
    // Clears every place so that only the places from first on hold the font.
    for (std::size_t i = 0; i < places.size(); ++i) fs::remove_all(places[i]);
    for (std::size_t i = first; i < places.size(); ++i) touch(places[i]);
    // A folder of the font's name is passed over.
    if (first > 3) fs::create_directories("./romans.shx");
    std::string path;
    ASSERT_TRUE(cad::find_font_file("Romans.SHX", path, argument));
    EXPECT_EQ(path, places[first]);
  }
  for (const auto& place : places) fs::remove_all(place);
  std::string path;
  // With every place gone, only the file under env remains, and it must not be found.
  EXPECT_FALSE(cad::find_font_file("romans", path, argument));
}

TEST(FontSearch, EmptyVariablesAndArgumentAreNoFolders) {
  const TempFolder root;
  const ScopedCwd cwd(root.path());
  // An empty variable, an unset variable and an empty argument must not act as folders.
  const ScopedEnv font_env("ACAD_FONTPATH", "");
  const ScopedEnv program_env("PROGRAMFILES", std::nullopt);
  std::string path;
  EXPECT_FALSE(cad::find_font_file("txt", path, ""));
  touch(root / "txt.shx");
  ASSERT_TRUE(cad::find_font_file("txt", path, ""));
  // The working directory is searched as ".", so the found path keeps its "./" prefix.
  EXPECT_EQ(path, "./txt.shx");
}

}  // namespace
