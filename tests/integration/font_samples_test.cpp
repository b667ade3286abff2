// Text-style fonts of the sample drawings: looked up, found only where a
// font file lies, and of no influence on the export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/integration/export_support.h"
#include "tests/support/font_files.h"
#include "tests/support/samples.h"

namespace {

namespace fs = std::filesystem;

// Every folder the samples have, including mixed, in this fixed order.
std::vector<fs::path> every_sample_drawing() {
  std::vector<fs::path> drawings;
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    const auto found = testsupport::sample_drawings(folder);
    drawings.insert(drawings.end(), found.begin(), found.end());
  }
  return drawings;
}

// Each call parses the drawing again, so it sees the font files and environment in effect at that
// moment. The styles are returned by value and outlive the local graph.
std::vector<cad::TextStyle> parsed_styles(const fs::path& drawing) {
  dwg::DwgParser parser;
  cad::SceneGraph graph;
  const dwg::DwgStatus status = parser.load_file(drawing.string(), graph);
  EXPECT_TRUE(status.ok()) << status.message;
  return graph.text_styles();
}

// The last component of a font name, lower-cased, with ".shx".
std::string plain_font_file(const std::string& name) {
  // When there is no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
  // name is kept. For example, "Fonts\TXT.SHX" becomes "txt.shx" and "romans" becomes
  // "romans.shx".
  std::string file = name.substr(name.find_last_of("/\\") + 1);
  std::transform(file.begin(), file.end(), file.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return file.ends_with(".shx") ? file : file + ".shx";
}

// A name with a drive is refused though its file name lies in the folder.
bool usable_font_name(const std::string& name) {
  // An empty name or any colon makes the name unusable.
  return !name.empty() && name.find(':') == std::string::npos;
}

std::string exported(const fs::path& drawing, const fs::path& output) {
  const auto run = testsupport::run_export(drawing.string(), output.string());
  EXPECT_GE(run.result, 0) << run.message;
  std::string lines;
  // Each line ends with a newline, so the comparison covers line boundaries as well as content.
  for (const auto& line : testsupport::read_lines(output)) lines += line + '\n';
  return lines;
}

TEST(FontSamples, StylesGetFontsOnlyWhereTheSearchFindsAFontFile) {
  REQUIRE_SAMPLES();
  // The working directory is an empty folder and both variables are cleared, so the first parse
  // has no place to find a font file.
  const testsupport::TempFolder work;
  fs::create_directories(work / "cwd");
  fs::create_directories(work / "fonts");
  const testsupport::ScopedCwd cwd(work / "cwd");
  const testsupport::ScopedEnv no_font_path("ACAD_FONTPATH", std::nullopt);
  const testsupport::ScopedEnv no_program_files("PROGRAMFILES", std::nullopt);
  std::size_t asked = 0;
  std::size_t found = 0;
  for (const fs::path& drawing : every_sample_drawing()) {
    SCOPED_TRACE(drawing.string());
    // The export taken before any font file exists, used as the baseline for the one taken with
    // fonts.
    const std::string plain = exported(drawing, work / "plain.jsonl");
    for (const cad::TextStyle& style : parsed_styles(drawing)) {
      if (!style.load_fonts) continue;
      ++asked;
      // With no font file reachable, no style may get an index.
      EXPECT_EQ(style.font_index, -1) << style.font_file;
      EXPECT_EQ(style.big_font_index, -1) << style.big_font_file;
      for (const std::string& name : {style.font_file, style.big_font_file}) {
        // Places the sample font image under each name's plain file name, so the later search
        // under ACAD_FONTPATH can find it.
        if (!name.empty())
          testsupport::write_bytes(work / "fonts" / plain_font_file(name),
                                   testsupport::sample_font_image());
      }
    }
    // Declared inside the loop body, so the variable is set only for the rest of this drawing's
    // iteration. Files written for earlier drawings stay in the folder.
    const testsupport::ScopedEnv font_path("ACAD_FONTPATH", (work / "fonts").string());
    for (const cad::TextStyle& style : parsed_styles(drawing)) {
      if (!style.load_fonts) continue;
      SCOPED_TRACE(style.font_file);
      // A style gets a font exactly when its name is usable: names with a drive stay unresolved
      // even though the file exists.
      EXPECT_EQ(style.font_index >= 0, usable_font_name(style.font_file));
      EXPECT_EQ(style.big_font_index >= 0, usable_font_name(style.big_font_file));
      found += style.font_index >= 0 ? 1 : 0;
    }
    // Fonts being found must not change a single exported line.
    EXPECT_EQ(exported(drawing, work / "with_fonts.jsonl"), plain);
  }
  // At least one style must stay without a font and at least one must get one, so both outcomes
  // are exercised.
  EXPECT_GT(asked, found);
  EXPECT_GT(found, 0u);
}

}  // namespace
