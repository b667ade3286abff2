#include "dwg/bits/code_page.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dwg/bits/bit_reader.h"
#include "tests/support/bit_writer.h"

namespace {

std::string decode(const std::vector<std::uint8_t>& bytes, std::uint16_t code_page) {
  return dwg::decode_8bit_text(bytes.data(), bytes.size(), code_page);
}

std::string utf8(std::initializer_list<std::uint32_t> code_points) {
  std::string out;
  for (const std::uint32_t cp : code_points) dwg::append_utf8(out, cp);
  return out;
}

TEST(Utf8Test, AppendsEachWidth) {
  struct Case {
    std::uint32_t code_point;
    std::string bytes;
  };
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

TEST(CodePageTest, OtherCodePagesAreLatin1) {
  std::vector<std::uint8_t> all;
  std::string expected;
  for (unsigned b = 1; b < 256; ++b) {
    all.push_back(static_cast<std::uint8_t>(b));
    dwg::append_utf8(expected, b);
  }
  for (const std::uint16_t code_page : {std::uint16_t{0}, std::uint16_t{30}, std::uint16_t{29},
                                        std::uint16_t{35}, std::uint16_t{0xFFFF}}) {
    EXPECT_EQ(decode(all, code_page), expected) << code_page;
  }
  EXPECT_EQ(decode({0xE9}, 30), "\xC3\xA9");
  EXPECT_EQ(decode({}, 34), "");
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
  for (unsigned b = 0xE0; b <= 0xFA; ++b) {
    EXPECT_EQ(decode({static_cast<std::uint8_t>(b)}, 34), utf8({0x05D0 + (b - 0xE0)}));
  }
  const std::vector<std::uint8_t> undefined = {0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A,
                                               0x9C, 0x9D, 0x9E, 0x9F, 0xCA, 0xD9, 0xDA, 0xDB,
                                               0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFF};
  for (const std::uint8_t b : undefined) {
    EXPECT_EQ(decode({0xE0, b}, 34), utf8({0x05D0, 0xFFFD})) << std::hex << +b;
  }
  EXPECT_EQ(decode({0xE9, 0xE1}, 34), utf8({0x05D9, 0x05D1}));
  EXPECT_EQ(decode({0xCA}, 34), utf8({0xFFFD}));
  EXPECT_EQ(decode({'a', 0x7F}, 34), "a\x7F");
}

TEST(CodePageTest, HebrewHeuristic) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string expected;
  };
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
  std::thread([&] { fresh = dwg::current_code_page(); }).join();
  EXPECT_EQ(fresh, dwg::kDefaultCodePage);

  const std::uint16_t before = dwg::current_code_page();
  {
    dwg::CodePageGuard outer(34);
    EXPECT_EQ(dwg::current_code_page(), 34);
    std::uint16_t other_thread = 0;
    std::thread([&] { other_thread = dwg::current_code_page(); }).join();
    EXPECT_EQ(other_thread, dwg::kDefaultCodePage);
    {
      dwg::CodePageGuard inner(29);
      EXPECT_EQ(dwg::current_code_page(), 29);
    }
    EXPECT_EQ(dwg::current_code_page(), 34);
  }
  EXPECT_EQ(dwg::current_code_page(), before);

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
  w.write_tv(std::string("\xE9\xE1", 2));
  w.write_tv(std::string("\x80\x81\x00\x00", 4));
  dwg::CodePageGuard guard(34);
  dwg::BitReader r(w.bytes().data(), w.bytes().size());
  r.read_bit();
  EXPECT_EQ(r.read_tv(), utf8({0x05D9, 0x05D1}));
  // Trailing NULs are dropped before the visual text is turned around.
  EXPECT_EQ(r.read_tv(), utf8({0x05D1, 0x05D0}));
  EXPECT_FALSE(r.has_error());
}

}  // namespace
