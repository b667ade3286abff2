#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/samples.h"

namespace summary_samples_test {

using Path = std::filesystem::path;

// Every sample drawing and every mixed/ copy.
std::vector<Path> all_drawings() {
  std::vector<Path> files;
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    const auto found = testsupport::sample_drawings(folder);
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

// Loads the drawing; false for a version that does not convert yet.
bool load(const Path& path, dwg::DwgParser& parser, cad::SceneGraph& graph) {
  const dwg::DwgStatus status = parser.load_file(path.string(), graph);
  if (status.ok()) return true;
  EXPECT_NE(status.message.find("not supported yet"), std::string::npos) << status.message;
  return false;
}

// Findings of notes, datum targets, fields and line resources, which these
// drawings do not hold, and of references the graph cannot resolve.
const std::set<std::string> kAbsentAnnotationCodes = {
    "custom_annotation_text_fallback",    "custom_note_leader_proxy",
    "custom_datum_target_proxy",          "custom_datum_target_label_proxy",
    "ctx.custom_line_resource_refs",      "ctx.custom_line_resource_unresolved_refs",
    "custom_field_string_stream_decoded", "custom_annotation_graph_unresolved_refs",
    "custom_note_text_unresolved"};

TEST(SummarySamples, OneHeaderDiagnosticAndNoNoteDatumOrFieldFindings) {
  REQUIRE_SAMPLES();
  std::size_t converted = 0;
  for (const Path& path : all_drawings()) {
    SCOPED_TRACE(path.string());
    dwg::DwgParser parser;
    cad::SceneGraph graph;
    if (!load(path, parser, graph)) continue;
    ++converted;
    const std::uint64_t header_size = parser.sections.header_vars.size();
    ASSERT_GT(header_size, 0u);
    EXPECT_EQ(graph.drawing_info().header_size, header_size);
    std::size_t headers = 0;
    for (const cad::Diagnostic& d : graph.diagnostics()) {
      EXPECT_EQ(kAbsentAnnotationCodes.count(d.code), 0u) << d.code << ": " << d.message;
      if (d.code != "dwg_header_vars_reader_incomplete") continue;
      ++headers;
      EXPECT_EQ(static_cast<std::uint64_t>(d.count), header_size);
      EXPECT_EQ(d.version, dwg::version_display_name(parser.version));
      EXPECT_EQ(d.message.rfind("DWG Header Variables section was decoded (" +
                                    std::to_string(header_size) + " bytes)",
                                0),
                0u);
    }
    EXPECT_EQ(headers, 1u);
  }
  EXPECT_GT(converted, 0u);
}

// Every graphic object of every sample is decoded, or is of a class that is
// not converted; no object of any map is lost.
TEST(SummarySamples, NoSampleHasADecodeFailureOrALostObject) {
  REQUIRE_SAMPLES();
  for (const Path& path : all_drawings()) {
    SCOPED_TRACE(path.string());
    dwg::DwgParser parser;
    cad::SceneGraph graph;
    if (!load(path, parser, graph)) continue;
    for (const cad::Diagnostic& d : graph.diagnostics()) {
      EXPECT_NE(d.code, "dwg_entity_decode_failed") << d.count;
      EXPECT_NE(d.code, "dwg_object_lost") << d.count;
    }
  }
}

// From R2007 on the dictionaries that annotation styles reference hold their
// entry names in the string stream.
TEST(SummarySamples, DictionaryGraphOfTheMixedCopiesShowsEntryNames) {
  REQUIRE_SAMPLES();
  for (const char* version : {"2007", "2010", "2013", "2018"}) {
    SCOPED_TRACE(version);
    dwg::DwgParser parser;
    cad::SceneGraph graph;
    const Path path = testsupport::samples_dir() / "mixed" / (std::string(version) + ".dwg");
    ASSERT_TRUE(parser.load_file(path.string(), graph).ok());
    std::size_t found = 0;
    for (const cad::Diagnostic& d : graph.diagnostics()) {
      if (d.code != "custom_annotation_dictionary_graph_identified") continue;
      ++found;
      EXPECT_NE(d.message.find("'ACAD_DETAILVIEWSTYLE'"), std::string::npos) << d.message;
      EXPECT_NE(d.message.find("'Layout1'"), std::string::npos) << d.message;
    }
    EXPECT_EQ(found, 1u);
  }
}

// The 2013 and 2018 copies hold 3D solids, whose data lies in an AcDs section.
TEST(SummarySamples, AcDsSectionsOfTheMixedCopiesWithTheirMarkers) {
  REQUIRE_SAMPLES();
  for (const char* name : {"2013.dwg", "2018.dwg"}) {
    SCOPED_TRACE(name);
    dwg::DwgParser parser;
    cad::SceneGraph graph;
    ASSERT_TRUE(load(testsupport::samples_dir() / "mixed" / name, parser, graph));
    std::vector<const cad::Diagnostic*> found;
    for (const cad::Diagnostic& d : graph.diagnostics()) {
      if (d.code.rfind("dwg_acds_", 0) == 0) found.push_back(&d);
    }
    ASSERT_EQ(found.size(), 1u);
    const cad::Diagnostic& d = *found[0];
    EXPECT_EQ(d.code, "dwg_acds_prototype_deferred");
    ASSERT_EQ(parser.sections.aux_sections.size(), 1u);
    const dwg::AuxSection& section = parser.sections.aux_sections[0];
    EXPECT_EQ(section.name, "AcDb:AcDsPrototype_1b");
    EXPECT_EQ(static_cast<std::uint64_t>(d.count), section.bytes.size());
    const std::string tail = " Markers: 'datidx', 'segidx', 'prvsav', 'jard', 'schidx'";
    ASSERT_GE(d.message.size(), tail.size());
    EXPECT_EQ(d.message.substr(d.message.size() - tail.size()), tail) << d.message;
  }
}

bool has_line(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

// In a fresh process with the switch on: converts every drawing with its
// standard error in `log`, and reports on the real standard error each one
// whose summary lines are missing.
[[noreturn]] void convert_all_with_debug_and_exit(const Path& log) {
  setenv("VQ_DWG_DEBUG", "1", 1);
  const int saved = dup(2);
  for (const Path& path : all_drawings()) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    dwg::DwgParser parser;
    cad::SceneGraph graph;
    const bool converted = parser.load_file(path.string(), graph).ok();
    std::fflush(stderr);
    dup2(saved, 2);
    if (!converted) continue;
    const auto bytes = testsupport::read_file(log);
    const std::string text(bytes.begin(), bytes.end());
    if (!has_line(text, "[DWG] parse_objects: ") || !has_line(text, "[DWG] object_type type=")) {
      std::fprintf(stderr, "summary lines missing: %s\n", path.string().c_str());
    }
  }
  std::filesystem::remove(log);
  std::_Exit(0);
}

TEST(SummarySamples, SummaryDebugLinesWithTheSwitchOn) {
  REQUIRE_SAMPLES();
  const std::string saved_style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Path log = std::filesystem::temp_directory_path() /
                   ("morlix_summary_debug_" + std::to_string(getpid()) + ".log");
  EXPECT_EXIT(convert_all_with_debug_and_exit(log), testing::ExitedWithCode(0), "^$");
  GTEST_FLAG_SET(death_test_style, saved_style);
}

}  // namespace summary_samples_test
