/*
 * Checks how auxiliary DWG sections are reported: the ranking of marker strings, their reduction
 * to canonical forms under a cap, the diagnostics report_auxiliary_sections adds to a SceneGraph
 * for each section, and the bounds and escaping of its debug output. strings_section lays text out
 * between 0x01 bytes, and report runs the reporter for R2013 and returns the graph's diagnostics.
 * The debug test turns the switch on in a child process and matches that child's output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/debug_log.h"
#include "dwg/container/auxiliary_sections_report.h"

namespace dwg {
namespace aux_report_test {

using Strings = std::vector<std::string>;

// Printable strings between control bytes, as the string probe finds them.
ByteVector strings_section(const Strings& strings) {
  ByteVector bytes;
  for (const std::string& text : strings) {
    // Each string follows a 0x01 and one more closes the last, so every string is bounded on both
    // sides.
    bytes.push_back(0x01);
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  bytes.push_back(0x01);
  return bytes;
}

std::vector<cad::Diagnostic> report(std::vector<AuxSection> aux) {
  DwgSections sections;
  sections.aux_sections = std::move(aux);
  cad::SceneGraph graph;
  report_auxiliary_sections(DwgVersion::r2013, sections, graph);
  return graph.diagnostics();
}

TEST(AuxMarkers, RankTable) {
  struct Case {
    const char* text;
    int rank;
  };
  const Case cases[] = {{"xDatIdx_SEGIDX", 0}, {"segidx", 1}, {"PrvSav", 2}, {"jard", 3},
                        {"SCHIDX", 4},         {"fooIdx", 4}, {"search", 5}, {"", 5}};
  // Lower ranks sort first: known markers take 0 to 3, other names ending in idx in any case take
  // 4, and anything else, the empty string included, takes 5.
  for (const Case& c : cases) EXPECT_EQ(aux_marker_rank(c.text), c.rank) << c.text;
}

TEST(AuxMarkers, CanonicalFormsOrderAndBounds) {
  struct Case {
    const char* name;
    Strings strings;
    std::uint64_t cap;
    Strings expected;
  };
  const Case cases[] = {
      {"collapse and rank",
       {"DATIDX_1", "SEGIDX", "SEGIDX_2", "PrvSav"},
       8,
       {"datidx", "segidx", "prvsav"}},
      {"schidx after jard", {"schidxv", "jard", "freesp"}, 8, {"jard", "schidx"}},
      {"rank 4 byte-wise", {"bIdx", "Zidx", "aIDX", "IDX"}, 8, {"IDX", "Zidx", "aIDX", "bIdx"}},
      {"length bounds",
       {"ID", std::string(46, 'x') + "IDX", std::string(45, 'y') + "idx"},
       8,
       {std::string(45, 'y') + "idx"}},
      {"short marker", {"IDX", "jar"}, 8, {"IDX"}},
      {"cap",
       {"AIDX", "BIDX", "CIDX", "DIDX", "EIDX", "FIDX", "GIDX", "HIDX", "IIDX", "jard"},
       8,
       {"jard", "AIDX", "BIDX", "CIDX", "DIDX", "EIDX", "FIDX", "GIDX"}},
      {"cap 0", {"jard"}, 0, {}},
  };
  // The expected lists show the rules: variants such as DATIDX_1 collapse to one lowercase form
  // and duplicates go; rank-4 names order byte-wise, so uppercase comes first; a 48-character
  // marker is kept, while a 49-character one and 2- or 3-character ones are dropped; and the cap
  // applies after ranking, so jard leads.
  for (const Case& c : cases) {
    EXPECT_EQ(extract_aux_markers(c.strings, c.cap), c.expected) << c.name;
  }
}

TEST(AuxSectionsReport, SelectionCodesAndMessage) {
  const ByteVector marked = strings_section({"DATIDX", "SEGIDX", "SCHIDX", "ignored"});
  const auto found = report({{"AcDb:AcDs", ByteVector(10, 0)},
                             {"AcDb:AcDsPrototype_1b", marked},
                             {"AcDb:Preview", ByteVector(10, 0)},
                             {"acdsprototype", ByteVector(3, 0)},
                             {"MyPrototype", strings_section({std::string(36, 'q') + "Idx"})}});
  // AcDb:Preview adds nothing; AcDb:AcDs gets the section code, and every name containing
  // prototype in any case, MyPrototype included, gets the prototype code.
  ASSERT_EQ(found.size(), 4u);
  const char* codes[] = {"dwg_acds_section_deferred", "dwg_acds_prototype_deferred",
                         "dwg_acds_prototype_deferred", "dwg_acds_prototype_deferred"};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].code, codes[i]) << i;
    EXPECT_EQ(found[i].category, "Semantic gap");
    EXPECT_TRUE(found[i].version.empty());
    EXPECT_TRUE(found[i].area.empty());
  }
  EXPECT_EQ(found[0].count, 10);
  EXPECT_EQ(found[1].message,
            "DWG auxiliary section 'AcDb:AcDsPrototype_1b' was decoded (" +
                std::to_string(marked.size()) +
                " bytes) but is not yet semantically interpreted. This often carries AutoCAD "
                "Mechanical/associative drawing-view presentation data. Markers: 'datidx', "
                "'segidx', 'schidx'");
  // A section without markers gets no Markers clause.
  EXPECT_EQ(found[0].message.find("Markers"), std::string::npos);
  const std::string& long_marker = found[3].message;
  // The 39-character marker appears as its first 29 characters and an ellipsis.
  EXPECT_EQ(long_marker.substr(long_marker.find(" Markers: ")),
            " Markers: '" + std::string(29, 'q') + "...'");
}

// In a fresh process with the switch on: reports one section and exits.
[[noreturn]] void report_with_debug_and_exit(const std::string& name) {
  // Set before report runs, in this child process only.
  setenv("VQ_DWG_DEBUG", "1", 1);
  Strings strings;
  for (int i = 0; i < 20; ++i) strings.push_back("text" + std::to_string(100 + i));
  // The pair 12.5, 4.0 first, then the strings, then 16-bit sevens.
  ByteVector bytes = {0, 0, 0, 0, 0, 0, 0x29, 0x40, 0, 0, 0, 0, 0, 0, 0x10, 0x40};
  const ByteVector texts = strings_section(strings);
  bytes.insert(bytes.end(), texts.begin(), texts.end());
  for (int i = 0; i < 20; ++i) bytes.insert(bytes.end(), {7, 0});
  report({{name, bytes}});
  // Exits at once with code 0, the status EXPECT_EXIT checks for, skipping exit handlers.
  std::_Exit(0);
}

TEST(AuxSectionsReport, DebugLinesAreBoundedAndEscaped) {
  const std::string saved_style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style starts the child as a fresh run of the test binary; the saved style is
  // put back afterwards.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 16 of the 20 strings, 8 points and 16 integers; the name's control
  // bytes are escaped.
  const std::string line = "\\[DWG\\] auxiliary 'AcDs\\\\x0a\\\\x1b' ";
  std::string expected = "^";
  for (int i = 0; i < 16; ++i) expected += line + "string: text" + std::to_string(100 + i) + "\n";
  expected += line + "point: 12\\.500000, 4\\.000000\n";
  // The first point is fixed and up to seven more may follow, eight at most; the integers must
  // number exactly 16, each 2 or 4 bytes.
  expected += "(" + line + "point: [^\n]*\n){0,7}";
  expected += "(" + line + "int: offset=[0-9]+ value=[0-9]+ bytes=[24]\n){16}$";
  EXPECT_EXIT(report_with_debug_and_exit("AcDs\n\x1b"), testing::ExitedWithCode(0), expected);
  GTEST_FLAG_SET(death_test_style, saved_style);
}

}  // namespace aux_report_test
}  // namespace dwg
