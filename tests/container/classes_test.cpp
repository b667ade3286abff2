#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/classes_section.h"
#include "tests/support/bit_writer.h"

namespace dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::BitWriter;

struct TestClass {
  std::uint16_t number;
  std::string dxf_name;
  std::uint16_t item_class_id;
};

std::u16string widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// One record; R2007+ names go to `strings`.
void write_record(BitWriter& main, BitWriter* strings, DwgVersion version, const TestClass& c) {
  main.write_bs(c.number);
  main.write_bs(0);
  for (const std::string& name :
       {std::string("ObjectDBX Classes"), "AcDb" + c.dxf_name, c.dxf_name}) {
    if (strings != nullptr) {
      strings->write_tu(widen(name));
    } else {
      main.write_tv(name);
    }
  }
  main.write_b(false);
  main.write_bs(c.item_class_id);
  if (version >= DwgVersion::r2004) {
    // The format and maintenance versions, BL; real drawings have 33 and 329.
    main.write_bl(1);
    main.write_bl(33);
    main.write_bl(329);
    main.write_bl(0);
    main.write_bl(0);
  }
}

Bytes sentinel(bool full) {
  Bytes out = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
               0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
  if (!full) out[2] = 0;
  return out;
}

// R14 to R2004: sentinel, RL size, [R2004 header], records, a check word.
Bytes section_before_r2007(DwgVersion version, const std::vector<TestClass>& classes,
                           bool with_sentinel = true) {
  BitWriter body;
  if (version >= DwgVersion::r2004) {
    body.write_bs(classes.empty() ? 0 : classes.back().number);
    body.write_rc(0);
    body.write_rc(0);
    body.write_b(true);
  }
  for (const TestClass& c : classes) write_record(body, nullptr, version, c);
  BitWriter section;
  section.write_rl(static_cast<std::uint32_t>(body.bytes().size()));
  section.append(body);
  section.align_to_byte();
  section.write_rs(0);  // check word
  Bytes out = with_sentinel ? sentinel(version != DwgVersion::r14) : Bytes{};
  out.insert(out.end(), section.bytes().begin(), section.bytes().end());
  return out;
}

// R2007+: the size words (with a high size word when `high_word`), the
// header, `main` and the string stream; the main data's bit count runs from
// its own word to the stream's presence flag.
Bytes section_r2007(bool high_word, const BitWriter& main, const BitWriter& strings) {
  Bytes out;
  for (std::uint32_t main_bits = 0;;) {
    BitWriter section;
    section.write_rl(0);
    if (high_word) section.write_rl(0);
    section.write_rl(main_bits);
    section.write_bs(0);
    section.write_rc(0);
    section.write_rc(0);
    section.write_b(true);
    section.append(main);
    section.write_string_stream(strings);
    const std::uint64_t base = high_word ? 64 : 32;
    const std::uint32_t measured = static_cast<std::uint32_t>(section.bit_size() - base);
    section.align_to_byte();
    section.write_rs(0);
    if (measured == main_bits) {
      out = sentinel(true);
      out.insert(out.end(), section.bytes().begin(), section.bytes().end());
      return out;
    }
    main_bits = measured;
  }
}

struct Parsed {
  DwgStatus status;
  std::map<std::int32_t, std::pair<std::string, bool>> classes;  // name, is_entity
  std::vector<std::string> diagnostics;
};

Parsed parse(DwgVersion version, const Bytes& bytes,
             std::uint8_t maintenance = kLatestMaintenance) {
  DwgSections sections;
  sections.classes = bytes;
  sections.maintenance_version = maintenance;
  cad::SceneGraph scene;
  Parsed parsed;
  parsed.status = parse_classes(version, sections, scene);
  for (const auto& [number, info] : sections.classes_by_number) {
    parsed.classes[number] = {info.dxf_name, info.is_entity};
  }
  for (const cad::Diagnostic& d : scene.diagnostics()) parsed.diagnostics.push_back(d.code);
  return parsed;
}

const std::vector<TestClass> kRecords = {
    {499, "LOW", 0x1F2},          // below 500: not a class
    {500, "", 0x1F2},             // no name
    {501, "HELIX", 0x1F2},        // entity
    {502, "LAYOUT", 0x1F3},       // object
    {503, "MULTILEADER", 0x1F2},  // entity
    {502, "SCALE", 0x1F3},        // replaces 502
};
const std::map<std::int32_t, std::pair<std::string, bool>> kExpected = {
    {501, {"HELIX", true}}, {502, {"SCALE", false}}, {503, {"MULTILEADER", true}}};

TEST(ClassesSection, RecordsOfEveryVersionBefore2007) {
  const struct {
    const char* what;
    DwgVersion version;
    bool with_sentinel;
  } cases[] = {
      {"R14", DwgVersion::r14, true},
      {"R2000", DwgVersion::r2000, true},
      {"R2000 without sentinel", DwgVersion::r2000, false},
      {"R2004", DwgVersion::r2004, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed =
        parse(c.version, section_before_r2007(c.version, kRecords, c.with_sentinel));
    EXPECT_EQ(parsed.status.code, 0);
    EXPECT_EQ(parsed.classes, kExpected);
    EXPECT_TRUE(parsed.diagnostics.empty());
  }
}

// The high size word is there from R2010 on but for R2010 saves of an early
// maintenance version (the file header's); each section is read as its own
// file would be, and as the other form it gives no class.
TEST(ClassesSection, R2007RecordsWithNamesFromTheStringStream) {
  const struct {
    DwgVersion version;
    std::uint8_t maintenance;
    bool high_word;
  } cases[] = {
      {DwgVersion::r2007, 50, false}, {DwgVersion::r2010, 2, false}, {DwgVersion::r2010, 3, true},
      {DwgVersion::r2010, 109, true}, {DwgVersion::r2013, 8, true},  {DwgVersion::r2018, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.version) << " maintenance " << int{c.maintenance});
    BitWriter main;
    BitWriter strings;
    for (const TestClass& record : kRecords) write_record(main, &strings, c.version, record);
    const Parsed parsed =
        parse(c.version, section_r2007(c.high_word, main, strings), c.maintenance);
    EXPECT_EQ(parsed.status.code, 0);
    EXPECT_EQ(parsed.classes, kExpected);
    EXPECT_TRUE(parsed.diagnostics.empty());
    const Parsed other =
        parse(c.version, section_r2007(!c.high_word, main, strings), c.maintenance);
    EXPECT_NE(other.classes, kExpected);
  }
}

// Main records that do not read leave the names of the string stream,
// numbered from 500 and taken as objects.
TEST(ClassesSection, R2007NamesOnlyWhenTheRecordsDoNotRead) {
  BitWriter junk;
  junk.write_bits(0, 8);
  BitWriter strings;
  for (const char* name : {"FOO", "BAR"}) {
    strings.write_tu(u"ObjectDBX Classes");
    strings.write_tu(u"AcDb" + widen(name));
    strings.write_tu(widen(name));
  }
  const Parsed parsed = parse(DwgVersion::r2007, section_r2007(false, junk, strings));
  EXPECT_EQ(parsed.status.code, 0);
  const std::map<std::int32_t, std::pair<std::string, bool>> expected = {{500, {"FOO", false}},
                                                                         {501, {"BAR", false}}};
  EXPECT_EQ(parsed.classes, expected);
}

TEST(ClassesSection, FaultsAndUnparsedSections) {
  Bytes short_r14 = section_before_r2007(DwgVersion::r14, {});
  short_r14.resize(21);
  Bytes oversized_r14 = section_before_r2007(DwgVersion::r14, kRecords);
  oversized_r14[16] = 0xFF;
  BitWriter empty_main;
  const struct {
    const char* what;
    DwgVersion version;
    Bytes bytes;
    int code;
    const char* message;
    bool unparsed;
  } cases[] = {
      {"empty section", DwgVersion::r2004, {}, 0, "", false},
      {"R14 of 21 bytes", DwgVersion::r14, short_r14, 6, "R14 classes section missing sentinel",
       false},
      {"R14 size beyond the section", DwgVersion::r14, oversized_r14, 6,
       "R14 classes section size invalid", false},
      {"R2000 without records", DwgVersion::r2000, section_before_r2007(DwgVersion::r2000, {}), 0,
       "", true},
      {"R2010 without a string stream", DwgVersion::r2010, Bytes(40, 0), 0, "", true},
      {"R2010 with nothing in its string stream", DwgVersion::r2010,
       section_r2007(true, empty_main, empty_main), 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = parse(c.version, c.bytes);
    EXPECT_EQ(parsed.status.code, c.code);
    EXPECT_EQ(parsed.status.message, c.message);
    EXPECT_TRUE(parsed.classes.empty());
    EXPECT_EQ(parsed.diagnostics, c.unparsed ? std::vector<std::string>{"dwg_classes_unparsed"}
                                             : std::vector<std::string>{});
  }
}

// The search tests a name against what it must start with one unit at a
// time: a long string that differs early costs the units up to the first
// that differs.
TEST(ClassesSection, PrefixTestsReadNoUnitPastTheFirstThatDiffers) {
  const std::u16string long_tail(20000, u'x');
  const struct {
    const char* what;
    std::u16string text;
    const char* prefix;
    bool starts;
    std::uint64_t units_read;
  } cases[] = {
      {"first unit differs", u"Xbject" + long_tail, "ObjectDBX", false, 1},
      {"ninth unit differs", u"ObjectDBY" + long_tail, "ObjectDBX", false, 9},
      {"only contains it", u" ObjectDBX Classes", "ObjectDBX", false, 1},
      {"unit above a byte", u"\u014Fbject", "Object", false, 1},
      {"shorter than the prefix", u"Obj", "ObjectDBX", false, 0},
      {"long match", u"ObjectDBX" + long_tail, "ObjectDBX", true, 9},
      {"empty string", u"", "", false, 0},
      {"any non-empty string", long_tail, "", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BitWriter w;
    w.write_bits(0, 5);  // any bit position
    w.write_tu(c.text);
    const std::uint64_t end = w.bit_size();
    w.write_rc(0);
    StringStreamCursor cursor{w.bytes().data(), w.bytes().size(), 5, false};
    EXPECT_EQ(cursor.skip_utf16_starting_with(c.prefix), c.starts);
    EXPECT_FALSE(cursor.error);
    EXPECT_EQ(cursor.units_read, c.units_read);
    EXPECT_EQ(cursor.bit_pos, c.starts ? end : 5);
  }
}

// Main records that do not read, and before the class strings junk at whose
// bit positions long strings of units fit; the strings are found by trying
// each position, each rejected at its first unit.
TEST(ClassesSection, LinearSearchPastJunkOfLongStrings) {
  const std::vector<std::uint8_t> junk(2500, 0x20);  // lengths such as 0x2020 at many positions
  BitWriter section;
  section.write_rl(0);
  section.write_rl(0);
  const std::uint64_t base = section.bit_size();
  section.write_rl(0);  // main data bits, set below
  section.write_bs(0);
  section.write_rc(0);
  section.write_rc(0);
  section.write_b(true);
  for (const std::uint8_t byte : junk) section.write_rc(byte);
  section.write_tu(u"ObjectDBX Classes");
  section.write_tu(u"AcDbFoo");
  section.write_tu(u"FOO");
  for (int i = 0; i < 3; ++i) section.write_tu(u"");
  for (int i = 0; i < 80000; ++i) section.write_rc(0x20);
  Bytes bytes = sentinel(true);
  bytes.insert(bytes.end(), section.bytes().begin(), section.bytes().end());
  const auto main_bits = static_cast<std::uint32_t>(section.bit_size() - base);
  for (int i = 0; i < 4; ++i) {
    bytes[16 + base / 8 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(main_bits >> (8 * i));
  }
  const Parsed parsed = parse(DwgVersion::r2010, bytes);
  const std::map<std::int32_t, std::pair<std::string, bool>> expected = {{500, {"FOO", false}}};
  EXPECT_EQ(parsed.classes, expected);
  EXPECT_TRUE(parsed.diagnostics.empty());
}

TEST(ClassesSection, StringStreamCursorLimits) {
  BitWriter w;
  w.write_bits(0, 3);  // any bit position
  w.write_tu(std::u16string(u"AB\0", 3));
  w.write_bs(32769);
  StringStreamCursor cursor{w.bytes().data(), w.bytes().size(), 3, false};
  EXPECT_EQ(cursor.read_utf16(), std::string("AB\0", 3));
  EXPECT_FALSE(cursor.error);
  EXPECT_EQ(cursor.read_utf16(), "");
  EXPECT_TRUE(cursor.error);
  StringStreamCursor at_end{w.bytes().data(), w.bytes().size(), w.bytes().size() * 8 - 1, false};
  EXPECT_EQ(at_end.read_utf16(), "");
  EXPECT_TRUE(at_end.error);
}

}  // namespace
}  // namespace dwg
