/*
 * Tests the conversion of DWG code-page bytes to UTF-8 through decode_8bit_text and append_utf8,
 * case table by case table, including damaged double-byte input and the choice between logical and
 * visual Hebrew under number 34. It also checks that the current code page belongs to each thread,
 * that CodePageGuard restores it even during an exception, and that BitReader::read_tv decodes
 * with the code page in force.
 */
#include "dwg/bits/code_page.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dwg/bits/bit_reader.h"
#include "tests/support/bit_writer.h"

namespace {

// Wraps decode_8bit_text so a case can pass a byte vector and a code-page number.
std::string decode(const std::vector<std::uint8_t>& bytes, std::uint16_t code_page) {
  return dwg::decode_8bit_text(bytes.data(), bytes.size(), code_page);
}

// Builds expected UTF-8 from code points with the same append_utf8 that Utf8Test checks, so table
// cases compare code points rather than hand-written bytes.
std::string utf8(std::initializer_list<std::uint32_t> code_points) {
  std::string out;
  for (const std::uint32_t cp : code_points) dwg::append_utf8(out, cp);
  return out;
}

struct DecodeCase {
  const char* name;
  std::uint16_t code_page;
  std::vector<std::uint8_t> bytes;
  std::string expected;
};

std::string decode(const DecodeCase& c) {
  return decode(c.bytes, c.code_page);
}

TEST(Utf8Test, AppendsEachWidth) {
  struct Case {
    std::uint32_t code_point;
    std::string bytes;
  };
  // Cases sit at each width boundary: 0x7F is the last one-byte value, 0x80 the first two-byte
  // one, and 0x7FF and 0x800 mark the switch to three bytes. The lone surrogate 0xD83D is still
  // encoded in three bytes, not replaced.
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x05D0, "\xD7\x90"},
      {0xD83D, "\xED\xA0\xBD"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out;
    dwg::append_utf8(out, c.code_point);
    EXPECT_EQ(out, c.bytes) << std::hex << c.code_point;
  }
}

TEST(CodePageTest, NumbersWithoutTableReadByteForByte) {
  std::vector<std::uint8_t> all;
  std::string expected;
  // Each byte value from 1 to 255 is expected as the code point of the same number; the loop
  // starts at 1, so byte 0 is not part of this check.
  for (unsigned b = 1; b < 256; ++b) {
    all.push_back(static_cast<std::uint8_t>(b));
    dwg::append_utf8(expected, b);
  }
  // Numbers 43 and 45 lie between 42 and 44, which do have tables below.
  for (const std::uint16_t code_page : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{43},
                                        std::uint16_t{45}, std::uint16_t{0xFFFF}}) {
    EXPECT_EQ(decode(all, code_page), expected) << code_page;
  }
  // Empty input gives an empty string on both the Hebrew path of 34 and the double-byte path of
  // 39.
  EXPECT_EQ(decode({}, 34), "");
  EXPECT_EQ(decode({}, 39), "");
}

// One short text per DWG code-page number, against the published code
// points of its characters.
TEST(CodePageTest, EachTableDecodesKnownCharacters) {
  // Bytes a table leaves undefined, such as 0xA5 in number 4, are expected as U+FFFD. In the
  // windows-1258 case the accent bytes 0xDE and 0xEC come out as U+0303 and U+0301 after their
  // letters, not merged with them.
  const DecodeCase cases[] = {
      {"ISO 8859-1", 2, {0xE9, 'a'}, utf8({0x00E9, 'a'})},
      {"ISO 8859-2", 3, {0xA3, 0xB9}, utf8({0x0141, 0x0161})},
      {"ISO 8859-3", 4, {0xA1, 0xA5}, utf8({0x0126, 0xFFFD})},
      {"ISO 8859-4", 5, {0xA1, 0xBD}, utf8({0x0104, 0x014A})},
      {"ISO 8859-5", 6, {0xB0, 0xEF}, utf8({0x0410, 0x044F})},
      {"ISO 8859-6", 7, {0xC7, 0xA1}, utf8({0x0627, 0xFFFD})},
      {"ISO 8859-7", 8, {0xC1, 0xE1, 0xAE}, utf8({0x0391, 0x03B1, 0xFFFD})},
      {"ISO 8859-8", 9, {0xE0, 0xFA}, utf8({0x05D0, 0x05EA})},
      {"ISO 8859-9", 10, {0xDD, 0xFE}, utf8({0x0130, 0x015F})},
      {"DOS 437", 11, {0x82, 0xDB, 0xE1}, utf8({0x00E9, 0x2588, 0x00DF})},
      {"DOS 850", 12, {0xD5, 0x9B}, utf8({0x0131, 0x00F8})},
      {"DOS 852", 13, {0x9D, 0xA5}, utf8({0x0141, 0x0105})},
      {"DOS 855", 14, {0xA0, 0xA1, 0xB5}, utf8({0x0430, 0x0410, 0x0445})},
      {"DOS 857", 15, {0x8D, 0x98}, utf8({0x0131, 0x0130})},
      {"DOS 860", 16, {0x84}, utf8({0x00E3})},
      {"DOS 861", 17, {0x8C, 0x8D}, utf8({0x00F0, 0x00DE})},
      {"DOS 863", 18, {0x86, 0x84}, utf8({0x00B6, 0x00C2})},
      {"DOS 864: '%' too", 19, {'5', 0x25, 0xC7}, utf8({'5', 0x066A, 0xFE8D})},
      {"DOS 865", 20, {0x9B, 0x9D}, utf8({0x00F8, 0x00D8})},
      {"DOS 869", 21, {0xA4, 0xD6}, utf8({0x0391, 0x03B1})},
      {"DOS 932", 22, {0x93, 0xFA, 0x96, 0x7B, 0xB1}, utf8({0x65E5, 0x672C, 0xFF71})},
      {"Macintosh", 23, {0x8E, 0xA5}, utf8({0x00E9, 0x2022})},
      {"Big5", 24, {0xA4, 0xA4, 0xA4, 0xE5}, utf8({0x4E2D, 0x6587})},
      {"KS C 5601", 25, {0xB0, 0xA1, 0xC7, 0xD1}, utf8({0xAC00, 0xD55C})},
      {"Johab", 26, {0x88, 0x61, 0xD0, 0x65}, utf8({0xAC00, 0xD55C})},
      {"DOS 866", 27, {0x80, 0xAF, 0xF0}, utf8({0x0410, 0x043F, 0x0401})},
      {"windows-1250", 28, {0x8A, 0xB9, 0x81}, utf8({0x0160, 0x0105, 0xFFFD})},
      {"windows-1251", 29, {0xC0, 0xFF, 0x88, 0x98}, utf8({0x0410, 0x044F, 0x20AC, 0xFFFD})},
      {"windows-1252", 30, {0x80, 0x93, 0x9F, 0x81}, utf8({0x20AC, 0x201C, 0x0178, 0xFFFD})},
      {"GB 2312", 31, {0xC4, 0xE3, 0xBA, 0xC3}, utf8({0x4F60, 0x597D})},
      {"windows-1253", 32, {0xC1, 0xA2}, utf8({0x0391, 0x0386})},
      {"windows-1254", 33, {0xD0, 0xFD}, utf8({0x011E, 0x0131})},
      {"windows-1255", 34, {0xE0, 0xA4}, utf8({0x05D0, 0x20AA})},
      {"windows-1256", 35, {0xC7, 0x81}, utf8({0x0627, 0x067E})},
      {"windows-1257", 36, {0xC0, 0xE8}, utf8({0x0104, 0x010D})},
      {"windows-874", 37, {0xA1, 0xDB}, utf8({0x0E01, 0xFFFD})},
      {"windows-932", 38, {0x82, 0xA0, 0x93, 0xFA}, utf8({0x3042, 0x65E5})},
      {"windows-936", 39, {0xC4, 0xE3, 0x81, 0x40, 0x80}, utf8({0x4F60, 0x4E02, 0x20AC})},
      {"windows-949", 40, {0xB0, 0xA1, 0x81, 0x41}, utf8({0xAC00, 0xAC02})},
      {"windows-950", 41, {0xA4, 0xA4}, utf8({0x4E2D})},
      {"Johab keeps the backslash of text codes", 42, {'\\', 0xD0, 0x65}, utf8({0x5C, 0xD55C})},
      {"windows-1258: a letter and its accent stay apart",
       44,
       {0xD0, 0xDE, 0xFE, 'A', 0xEC},
       utf8({0x0110, 0x0303, 0x20AB, 'A', 0x0301})},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decode(c), c.expected) << c.name;
}

// A lead byte without a valid pair gives U+FFFD; its second byte goes along
// only when it is a trail byte above ASCII.
TEST(CodePageTest, DoubleByteDamage) {
  // Trace of the third case: in number 39, 0x81 is a lead byte but 0x7F is ASCII, so 0x81 alone
  // becomes U+FFFD and 0x7F and 'A' decode on their own. In the eighth case 0x80 is no Big5 trail
  // byte, so it stays and decodes by itself as U+0080.
  const DecodeCase cases[] = {
      {"lead byte at the end", 39, {0xC4, 0xE3, 0xC4}, utf8({0x4F60, 0xFFFD})},
      {"lone lead byte", 38, {0x82}, utf8({0xFFFD})},
      {"ASCII after a lead byte stays", 39, {0x81, 0x7F, 'A'}, utf8({0xFFFD, 0x7F, 'A'})},
      {"byte below the trail range", 39, {0xC4, ' ', 0xE3}, utf8({0xFFFD, ' ', 0xFFFD})},
      {"undefined pair takes its trail", 38, {0x85, 0xA0, 'A'}, utf8({0xFFFD, 'A'})},
      {"undefined pair, ASCII trail", 38, {0x85, 'A', 'B'}, utf8({0xFFFD, 'A', 'B'})},
      {"undefined pair in Big5", 41, {0xA3, 0xC0, 0xA4, 0xA4}, utf8({0xFFFD, 0x4E2D})},
      {"byte that is no trail", 41, {0xA4, 0x80, 0xA4, 0xA4}, utf8({0xFFFD, 0x80, 0x4E2D})},
      {"byte that is neither", 40, {0xC9, 0xB0, 0xA1}, utf8({0xFFFD, 0xAC00})},
      {"trail byte alone at the end", 38, {0x93, 0xFA, 0x80}, utf8({0x65E5, 0xFFFD})},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decode(c), c.expected) << c.name;
}

TEST(CodePageTest, Windows1255Table) {
  struct Case {
    std::uint8_t byte;
    std::uint32_t code_point;
  };
  const Case cases[] = {
      {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x89, 0x2030}, {0x8B, 0x2039},
      {0x91, 0x2018}, {0x99, 0x2122}, {0x9B, 0x203A}, {0xA0, 0x00A0}, {0xA4, 0x20AA},
      {0xAA, 0x00D7}, {0xBA, 0x00F7}, {0xBF, 0x00BF}, {0xC0, 0x05B0}, {0xC9, 0x05B9},
      {0xCB, 0x05BB}, {0xD3, 0x05C3}, {0xD4, 0x05F0}, {0xD8, 0x05F4}, {0xFD, 0x200E},
      {0xFE, 0x200F},
  };
  // The byte 0xE0 keeps the text out of the visual DOS Hebrew reading.
  for (const Case& c : cases) {
    EXPECT_EQ(decode({0xE0, c.byte}, 34), utf8({0x05D0, c.code_point})) << std::hex << +c.byte;
  }
  // Every byte from 0xE0 to 0xFA is one Hebrew letter counted up from U+05D0; for example, 0xE9
  // gives 0x05D0 + 9 = U+05D9.
  for (unsigned b = 0xE0; b <= 0xFA; ++b) {
    EXPECT_EQ(decode({static_cast<std::uint8_t>(b)}, 34), utf8({0x05D0 + (b - 0xE0)}));
  }
  // Bytes with no character in this table, each placed behind the prefix letter, must give U+FFFD.
  const std::vector<std::uint8_t> undefined = {0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A,
                                               0x9C, 0x9D, 0x9E, 0x9F, 0xCA, 0xD9, 0xDA, 0xDB,
                                               0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFF};
  for (const std::uint8_t b : undefined) {
    EXPECT_EQ(decode({0xE0, b}, 34), utf8({0x05D0, 0xFFFD})) << std::hex << +b;
  }
  // Two windows-1255 letters keep their stored order, with no reversal.
  EXPECT_EQ(decode({0xE9, 0xE1}, 34), utf8({0x05D9, 0x05D1}));
  // An undefined byte standing alone, with no letter beside it, still reads as U+FFFD.
  EXPECT_EQ(decode({0xCA}, 34), utf8({0xFFFD}));
  EXPECT_EQ(decode({'a', 0x7F}, 34), "a\x7F");
}

TEST(CodePageTest, HebrewHeuristic) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string expected;
  };
  // As these cases expect, bytes 0x80 to 0x9A count as visual DOS Hebrew letters, alef to tav.
  // When the visual reading wins, the text is reversed, but Latin runs and numbers with their
  // separators keep their inner order. One letter against one other high byte gives windows-1255,
  // two letters against one give visual, and any byte from 0xE0 to 0xFA forces windows-1255.
  const Case cases[] = {
      {"two CP862 letters, reversed", {0x80, 0x20, 0x81}, utf8({0x05D1, ' ', 0x05D0})},
      {"Latin run keeps its order",
       {0x41, 0x42, 0x43, 0x82, 0x81, 0x80},
       utf8({0x05D0, 0x05D1, 0x05D2, 'A', 'B', 'C'})},
      {"numbers with separators", {0x80, ' ', '1', '.', '5', ',', '2'}, "1.5,2 " + utf8({0x05D0})},
      {"all 27 letters, alef to tav", {0x9A, 0x80}, utf8({0x05D0, 0x05EA})},
      {"one letter against one other high byte: windows-1255",
       {0x80, 0xC5},
       utf8({0x20AC, 0x05B5})},
      {"two letters against one other byte: visual",
       {0x80, 0x81, 0xC5},
       utf8({0xFFFD, 0x05D1, 0x05D0})},
      {"a windows-1255 letter rules out visual",
       {0x80, 0x81, 0xE0},
       utf8({0x20AC, 0xFFFD, 0x05D0})},
      {"ASCII only", {'a', 'b', ' ', 'c'}, "ab c"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes, 34), c.expected) << c.name;
}

TEST(CodePageTest, ThreadValueAndGuard) {
  std::uint16_t fresh = 0;
  // The new thread reads the code page with no guard of its own, so it must see the default.
  std::thread([&] { fresh = dwg::current_code_page(); }).join();
  EXPECT_EQ(fresh, dwg::kDefaultCodePage);

  const std::uint16_t before = dwg::current_code_page();
  {
    dwg::CodePageGuard outer(34);
    EXPECT_EQ(dwg::current_code_page(), 34);
    std::uint16_t other_thread = 0;
    // A thread started inside the guard still sees the default, which shows the value is held per
    // thread.
    std::thread([&] { other_thread = dwg::current_code_page(); }).join();
    EXPECT_EQ(other_thread, dwg::kDefaultCodePage);
    {
      // When the inner guard ends it must give back 34, not the default, so a guard restores the
      // value it found.
      dwg::CodePageGuard inner(29);
      EXPECT_EQ(dwg::current_code_page(), 29);
    }
    EXPECT_EQ(dwg::current_code_page(), 34);
  }
  EXPECT_EQ(dwg::current_code_page(), before);

  // The guard's destructor runs while the exception unwinds, so after the catch the value is back
  // where it started.
  try {
    dwg::CodePageGuard guard(34);
    throw std::runtime_error("parse failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(dwg::current_code_page(), before);
}

TEST(CodePageTest, TextReadUsesReaderCodePage) {
  testsupport::BitWriter w;
  w.write_bit(true);
  // The leading bit puts both strings off a byte boundary. The first holds two windows-1255
  // letters, and the second holds two visual letters followed by two NULs.
  w.write_tv(std::string("\xE9\xE1", 2));
  w.write_tv(std::string("\x80\x81\x00\x00", 4));
  // The guard is in place before the reader is built and stays in force for both reads.
  dwg::CodePageGuard guard(34);
  dwg::BitReader r(w.bytes().data(), w.bytes().size());
  r.read_bit();
  EXPECT_EQ(r.read_tv(), utf8({0x05D9, 0x05D1}));
  // Trailing NULs are dropped before the visual text is turned around.
  EXPECT_EQ(r.read_tv(), utf8({0x05D1, 0x05D0}));
  EXPECT_FALSE(r.has_error());
}

}  // namespace
