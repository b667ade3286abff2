/*
 * Tests the header-variables probe, which reads a raw header section for strings and double pairs
 * and fills the scene graph's drawing info. HeaderBytes builds a section from strings framed by
 * 0x01 bytes, little-endian doubles and 0xFF padding. probe() puts that section into an otherwise
 * empty DwgSections and runs probe_header_variables into a Probed. The cases check which strings
 * become the code page and the plot style table, which preset fields are kept, the extents taken
 * from pairs, and the one diagnostic that lists the probes found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/container/header_variables_probe.h"

namespace dwg {
namespace header_probe_test {

// A header section of printable strings between control bytes, and doubles.
class HeaderBytes {
 public:
  // Puts a 0x01 byte on each side of the characters, so each string becomes a printable run set
  // off by control bytes; "GB2312" adds 8 bytes.
  HeaderBytes& text(const std::string& value) {
    bytes_.push_back(0x01);
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    bytes_.push_back(0x01);
    return *this;
  }
  // Copies each double's bit pattern out byte by byte, lowest byte first, so the section is
  // little-endian whatever the host order; each call adds 16 bytes.
  HeaderBytes& doubles(double x, double y) {
    for (const double value : {x, y}) {
      std::uint64_t raw = 0;
      std::memcpy(&raw, &value, sizeof raw);
      for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
    }
    return *this;
  }
  // NaN bytes: no window that takes two of them passes as a pair.
  HeaderBytes& pad(std::size_t size) {
    // Resizes the whole buffer instead of appending, so the next write lands at offset `size`:
    // after "ANSI_1252" and "monochrome.ctb" (27 bytes), pad(0x1f) adds four 0xFF bytes.
    bytes_.resize(size, 0xFF);
    return *this;
  }
  ByteVector bytes() const { return bytes_; }

 private:
  ByteVector bytes_;
};

struct Probed {
  cad::SceneGraph graph;
  DwgStatus status;
};

// Only the header variables are filled; the graph in `out` is used as the caller left it, so
// presets show which fields the probe keeps.
void probe(const ByteVector& header, Probed& out, DwgVersion version = DwgVersion::r2000) {
  DwgSections sections;
  sections.header_vars = header;
  out.status = probe_header_variables(version, sections, out.graph);
}

TEST(HeaderVariablesProbe, CodePageAndPlotStyleChoice) {
  struct Case {
    std::vector<std::string> strings;
    std::string code_page;
    std::string plot_style;
    bool named;
  };
  // The first string taken as a code page wins: "ansi_1252" and "XANSI_1252" are passed over, and
  // "UNICODE" stays though "UTF-8" follows. The last string taken as a plot style wins; the named
  // flag is set for "Style.STB" and "a.stbx" and cleared for "mono.CTB", and a bare ".ctb" is
  // never taken.
  const Case cases[] = {
      {{"ansi_1252", "XANSI_1252", "GB2312"}, "GB2312", "", false},
      {{"UTF-8X", "UNICODE", "UTF-8"}, "UNICODE", "", false},
      {{"BIG5x", "ANSI_932"}, "BIG5x", "", false},
      {{"plot.ctb", "Style.STB"}, "keep", "Style.STB", true},
      {{"Style.STB", "mono.CTB"}, "keep", "mono.CTB", false},
      {{".ctb", "a.stbx"}, "keep", "a.stbx", true},
      {{".ctb"}, "keep", "keep", true},
  };
  for (const Case& c : cases) {
    HeaderBytes header;
    for (const std::string& text : c.strings) header.text(text);
    Probed probed;
    cad::DrawingInfo& info = probed.graph.drawing_info();
    // Every field is preset, so an expected "keep" shows the probe left that field alone rather
    // than clearing it.
    info.code_page_name = "keep";
    info.plot_style_table = "keep";
    info.plot_style_is_named = true;
    probe(header.bytes(), probed);
    SCOPED_TRACE(c.strings.front());
    EXPECT_EQ(info.code_page_name, c.code_page);
    // An empty expected plot style means none was taken, so the table keeps "keep" and the named
    // flag keeps its preset true.
    EXPECT_EQ(info.plot_style_table, c.plot_style.empty() ? "keep" : c.plot_style);
    EXPECT_EQ(info.plot_style_is_named, c.plot_style.empty() || c.named);
  }
}

TEST(HeaderVariablesProbe, MessageExtentsAndDiagnostic) {
  HeaderBytes header;
  header.text("ANSI_1252").text("monochrome.ctb");
  // Because pad() sets absolute lengths, the pairs start at 0x1f and 0x40 and the section is 1234
  // bytes, the size later seen in header_size, the message and the count.
  header.pad(0x1f).doubles(12.5, 4.0).pad(0x40).doubles(100.0, 256.0).pad(1234);
  Probed probed;
  // A version name that is already set is kept; in the bare-section case an empty one gets filled.
  probed.graph.drawing_info().version_name = "set by the driver";
  probe(header.bytes(), probed, DwgVersion::r2004);
  EXPECT_TRUE(probed.status.ok());
  EXPECT_TRUE(probed.status.message.empty());

  const cad::DrawingInfo& info = probed.graph.drawing_info();
  EXPECT_EQ(info.header_size, 1234u);
  EXPECT_EQ(info.version_name, "set by the driver");
  EXPECT_EQ(info.code_page_name, "ANSI_1252");
  EXPECT_EQ(info.plot_style_table, "monochrome.ctb");
  EXPECT_FALSE(info.plot_style_is_named);
  // The first pair becomes the minimum and the second the maximum, stored as floats with z at
  // zero.
  EXPECT_EQ(info.extents.min, (cad::Point3f{12.5f, 4.0f, 0.0f}));
  EXPECT_EQ(info.extents.max, (cad::Point3f{100.0f, 256.0f, 0.0f}));

  ASSERT_EQ(probed.graph.diagnostics().size(), 1u);
  const cad::Diagnostic& d = probed.graph.diagnostics()[0];
  EXPECT_EQ(d.code, "dwg_header_vars_reader_incomplete");
  EXPECT_EQ(d.category, "Encoding gap");
  EXPECT_EQ(d.message,
            "DWG Header Variables section was decoded (1234 bytes), but the version-family "
            "ordered variable reader is incomplete. Raw double-pair probes: "
            "0x1f=(12.500,4.000);0x40=(100.000,256.000). Text probes: 'ANSI_1252'; "
            "'monochrome.ctb'.");
  EXPECT_EQ(d.count, 1234);
  EXPECT_EQ(d.version, "R2004/AC1018");
  EXPECT_EQ(d.area, "HEADER");
  EXPECT_EQ(d.object_type, 0);
  EXPECT_TRUE(d.source.empty());
}

TEST(HeaderVariablesProbe, ListsFourProbesAndShortensLongTexts) {
  HeaderBytes header;
  // Six pairs at 0x0, 0x10 … 0x50 and six strings, more than the message lists: it shows four
  // pairs, starting at 0x0, and the first four strings only.
  for (double x = 1; x <= 6; ++x) header.doubles(x * 1000, 0.0);
  for (const char* text : {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"}) header.text(text);
  header.text(std::string(33, 'L'));
  Probed probed;
  probe(header.bytes(), probed);
  const std::string& message = probed.graph.diagnostics().at(0).message;
  const std::size_t begin = message.find("Raw double-pair probes: 0x0=(1000.000,0.000);");
  const std::size_t end = message.find(". Text probes:");
  ASSERT_NE(begin, std::string::npos) << message;
  ASSERT_NE(end, std::string::npos) << message;
  // Each listed pair is written as offset=(x,y), so counting '=' between the two markers counts
  // the pairs.
  const std::string pairs = message.substr(begin, end - begin);
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '='), 4) << pairs;
  EXPECT_NE(message.find("Text probes: 'AAAA'; 'BBBB'; 'CCCC'; 'DDDD'."), std::string::npos)
      << message;

  Probed long_text;
  // On its own, the 33-character string is listed, cut to its first 29 characters followed by
  // "...".
  probe(HeaderBytes().text(std::string(33, 'L')).bytes(), long_text);
  EXPECT_NE(long_text.graph.diagnostics().at(0).message.find("'" + std::string(29, 'L') + "...'."),
            std::string::npos);
}

TEST(HeaderVariablesProbe, EmptyAndBareSections) {
  Probed empty;
  // An empty section gives no diagnostic, and it sets neither header_size nor the version name.
  probe({}, empty);
  EXPECT_TRUE(empty.status.ok());
  EXPECT_TRUE(empty.graph.diagnostics().empty());
  EXPECT_EQ(empty.graph.drawing_info().header_size, 0u);
  EXPECT_TRUE(empty.graph.drawing_info().version_name.empty());

  Probed bare;
  // Twenty zero bytes yield no text or pair probe, so the message ends after its first sentence.
  // The version name is still filled in and the extents stay empty.
  probe(ByteVector(20, 0), bare, DwgVersion::r2018);
  ASSERT_EQ(bare.graph.diagnostics().size(), 1u);
  EXPECT_EQ(bare.graph.diagnostics()[0].message,
            "DWG Header Variables section was decoded (20 bytes), but the version-family ordered "
            "variable reader is incomplete.");
  EXPECT_EQ(bare.graph.drawing_info().version_name, "R2018+/AC1032");
  EXPECT_TRUE(bare.graph.drawing_info().extents.empty());
}

}  // namespace header_probe_test
}  // namespace dwg
