/*
 * Exercises the font registry, which loads SHX files once per resolved path and hands out indices,
 * keeping ordinary fonts and big fonts in separate lists. A style is resolved by searching a
 * folder for its font names, so differently spelt names of one file share an index. A failed load
 * is remembered until the file's size or time changes. The fixtures write font images into
 * temporary folders, and one test drives the registry from several threads to check that every
 * path keeps a single index.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cad/font_registry.h"
#include "cad/font_state.h"
#include "tests/support/font_files.h"

namespace {

using testsupport::TempFolder;

// Builds a style that asks for its fonts to be loaded; an empty big font name asks for none.
cad::TextStyle style_with(const std::string& font, const std::string& big_font = "") {
  cad::TextStyle style;
  style.font_file = font;
  style.big_font_file = big_font;
  style.load_fonts = true;
  return style;
}

TEST(FontRegistry, TwoStylesOfOneFontShareOneRead) {
  const TempFolder folder;
  testsupport::write_bytes(folder / "txt.shx", testsupport::sample_font_image());
  cad::FontRegistry registry;
  cad::TextStyle first = style_with("txt");
  // Differs from the first name only in case and extension, yet must resolve to the same file.
  cad::TextStyle second = style_with("TXT.SHX");
  EXPECT_TRUE(registry.resolve_text_style_fonts(first, folder.path().string()));
  EXPECT_EQ(first.font_index, 0);
  // Not read again: a broken file at the same path is never seen.
  testsupport::write_bytes(folder / "txt.shx", {0});
  EXPECT_TRUE(registry.resolve_text_style_fonts(second, folder.path().string()));
  EXPECT_EQ(second.font_index, 0);
  // No big font was named, so its index stays -1.
  EXPECT_EQ(second.big_font_index, -1);
  ASSERT_EQ(registry.font_count(), 1u);
  const cad::ShxFont* font = registry.font(0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->path, (folder / "txt.shx").string());
  // A font's name is the full path the registry loaded it from.
  EXPECT_EQ(font->name, font->path);
  // The sample image from the test support holds four glyphs.
  EXPECT_EQ(font->glyphs.size(), 4u);
  EXPECT_FALSE(font->is_big_font);
  // Both an index past the end and a negative one give null.
  EXPECT_EQ(registry.font(1), nullptr);
  EXPECT_EQ(registry.font(-1), nullptr);
}

// A path that failed is not read again while its file stays as it was, so
// that every style naming a broken font costs one read; a change of the
// file's size or time has it read again.
TEST(FontRegistry, AFailedPathIsReadAgainOnlyOnceItsFileChanges) {
  const TempFolder folder;
  const std::string path = (folder / "late.shx").string();
  const std::string other = (folder / "other.shx").string();
  testsupport::write_bytes(path, {1, 0, 0});
  testsupport::write_bytes(other, testsupport::font_image({}, 11));
  cad::FontRegistry registry;
  // Three bytes are too short for a header, so the load fails with -1 and records the reason.
  EXPECT_EQ(registry.load_font(path), -1);
  EXPECT_EQ(cad::shx_last_error(), "File too small for SHX header");
  // This image has a full header, but version 11 is rejected.
  EXPECT_EQ(registry.load_font(other), -1);
  EXPECT_EQ(cad::shx_last_error(), "Unknown SHX version: 11");
  // Not read again: the last error stays the other file's.
  EXPECT_EQ(registry.load_font(path), -1);
  EXPECT_EQ(cad::shx_last_error(), "Unknown SHX version: 11");

  testsupport::write_bytes(path, testsupport::sample_font_image());
  // Failed loads take no index, so the first font that loads gets 0 even after two failures.
  EXPECT_EQ(registry.load_font(path), 0);
  EXPECT_EQ(registry.load_font(path), 0);
  // The same size, a later time.
  const auto written = std::filesystem::last_write_time(other);
  testsupport::write_bytes(other, testsupport::font_image({}));
  // Moving the time a full second forward keeps it distinct even where the file system stores
  // coarse times.
  std::filesystem::last_write_time(other, written + std::chrono::seconds(1));
  // Index 1 follows the one font already held.
  EXPECT_EQ(registry.load_font(other), 1);
  EXPECT_EQ(registry.font_count(), 2u);
}

TEST(FontRegistry, StylesLookUpOnlyWhatTheyAskFor) {
  const TempFolder folder;
  const std::string dir = folder.path().string();
  testsupport::write_bytes(folder / "main.shx", testsupport::sample_font_image());
  testsupport::write_bytes(folder / "big.shx", testsupport::sample_font_image());
  cad::FontRegistry registry;

  cad::TextStyle not_asked = style_with("main");
  not_asked.load_fonts = false;
  // With load_fonts false nothing is looked up, and the call reports false.
  EXPECT_FALSE(registry.resolve_text_style_fonts(not_asked, dir));
  EXPECT_EQ(not_asked.font_index, -1);

  // No arial.ttf exists in the folder, so only the big font resolves; one resolved font is enough
  // for true.
  cad::TextStyle big_only = style_with("arial.ttf", "BIG");
  EXPECT_TRUE(registry.resolve_text_style_fonts(big_only, dir));
  EXPECT_EQ(big_only.font_index, -1);
  EXPECT_EQ(big_only.big_font_index, 0);
  ASSERT_NE(registry.big_font(0), nullptr);
  EXPECT_TRUE(registry.big_font(0)->is_big_font);
  // Big fonts do not count toward the ordinary list and number their own indices from 0.
  EXPECT_EQ(registry.font_count(), 0u);

  cad::TextStyle both = style_with("main.shx", "big.shx");
  EXPECT_TRUE(registry.resolve_text_style_fonts(both, dir));
  EXPECT_EQ(both.font_index, 0);
  EXPECT_EQ(both.big_font_index, 0);
  // big.shx was already loaded for the previous style, so the big list does not grow.
  EXPECT_EQ(registry.big_font_count(), 1u);

  cad::TextStyle missing = style_with("none.shx", "gone");
  // Neither name is found, so the call fails and both indices stay -1.
  EXPECT_FALSE(registry.resolve_text_style_fonts(missing, dir));
  EXPECT_EQ(missing.font_index, -1);
  EXPECT_EQ(missing.big_font_index, -1);
}

TEST(FontRegistry, ThreadsLoadingAtOnceAgreeOnEveryIndex) {
  const TempFolder folder;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back((folder / ("f" + std::to_string(i) + ".shx")).string());
    testsupport::write_bytes(paths.back(), testsupport::sample_font_image());
  }
  cad::FontRegistry registry;
  // Each thread records every index it was given, in the order of its loads.
  std::vector<std::vector<std::int32_t>> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (const auto& path : paths) seen[t].push_back(registry.load_font(path));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(registry.font_count(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::int32_t index = registry.load_font(paths[i]);
    EXPECT_EQ(registry.font(index)->path, paths[i]);
    for (const auto& run : seen) {
      // Each run loads the paths in a fixed cycle, so entries i, i + 4, i + 8 and so on all belong
      // to paths[i] and must all equal its single index.
      for (std::size_t k = i; k < run.size(); k += paths.size()) EXPECT_EQ(run[k], index);
    }
  }
  // The accessor hands back one shared instance on every call.
  EXPECT_EQ(&cad::font_registry(), &cad::font_registry());
}

}  // namespace
