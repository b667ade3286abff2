#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/dwg_version.h"
#include "tests/support/bit_writer.h"

namespace {

using dwg::BitReader;
using testsupport::BitWriter;

constexpr std::uint64_t kTextStartBits[] = {0, 1, 4, 7, 8, 11};

BitReader reader_at(const BitWriter& w, std::uint64_t start) {
  BitReader r(w.bytes().data(), w.bytes().size());
  r.seek(start);
  return r;
}

BitWriter prefix(std::uint64_t start) {
  BitWriter w;
  for (std::uint64_t i = 0; i < start; ++i) w.write_bit(i % 3 == 0);
  return w;
}

const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600
const std::string kLoneHigh = "\xED\xA0\xBD";   // U+D83D alone
const std::string kLoneLow = "\xED\xB8\x80";    // U+DE00 alone

TEST(TextTest, EightBitStrings) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "Layer 1", "Layer 1"},
      {"empty", "", ""},
      {"Latin-1 byte", "caf\xE9", "caf\xC3\xA9"},
      {"trailing NULs dropped", std::string("AB\0\0", 4), "AB"},
      {"inner NUL kept", std::string("A\0B\0", 4), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    for (const std::uint64_t start : kTextStartBits) {
      SCOPED_TRACE(std::string(c.name) + " at bit " + std::to_string(start));
      BitWriter w = prefix(start);
      w.write_tv(c.bytes);
      const std::uint64_t end = w.bit_size();
      w.write_rc(0xEE);
      // T reads a TV outside R2007+ objects.
      for (const bool as_text : {false, true}) {
        BitReader r = reader_at(w, start);
        EXPECT_EQ(as_text ? r.read_text() : r.read_tv(), c.expected);
        EXPECT_EQ(r.position(), end);
        EXPECT_FALSE(r.has_error());
      }
    }
  }
}

TEST(TextTest, Utf16Strings) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> units;
    std::string expected;
  };
  const Case cases[] = {
      {"ASCII", {'a', 'b'}, "ab"},
      {"two and three bytes", {0xE9, 0x05D0, 0x20AC}, "\xC3\xA9\xD7\x90\xE2\x82\xAC"},
      {"surrogate pair", {0x41, 0xD83D, 0xDE00, 0x42}, "A" + kSmile + "B"},
      {"high surrogate then letter", {0xD83D, 0x41}, kLoneHigh + "A"},
      {"high surrogate last", {0x41, 0xD83D}, "A" + kLoneHigh},
      {"lone low surrogate", {0xDE00, 0x41}, kLoneLow + "A"},
      {"high, then a pair", {0xD83D, 0xD83D, 0xDE00}, kLoneHigh + kSmile},
      {"low before high is no pair", {0xDE00, 0xD83D}, kLoneLow + kLoneHigh},
      {"trailing NULs dropped", {'x', 0, 0}, "x"},
      {"inner NUL kept", {'x', 0, 'y'}, std::string("x\0y", 3)},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    for (const std::uint64_t start : kTextStartBits) {
      SCOPED_TRACE(std::string(c.name) + " at bit " + std::to_string(start));
      BitWriter w = prefix(start);
      w.write_tu(c.units);
      const std::uint64_t end = w.bit_size();
      w.write_bits(0x3, 2);
      BitReader r = reader_at(w, start);
      EXPECT_EQ(r.read_tu(), c.expected);
      EXPECT_EQ(r.position(), end);
      EXPECT_FALSE(r.has_error());
    }
  }
}

TEST(TextTest, LengthLimit) {
  for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{5}}) {
    SCOPED_TRACE("at bit " + std::to_string(start));
    const std::string at_limit(dwg::kMaxStringLength, 'q');
    BitWriter tv = prefix(start);
    tv.write_tv(at_limit);
    BitReader r = reader_at(tv, start);
    EXPECT_EQ(r.read_tv(), at_limit);
    EXPECT_FALSE(r.has_error());

    BitWriter tu = prefix(start);
    tu.write_tu(std::vector<std::uint16_t>(dwg::kMaxStringLength, 0x05D0));
    BitReader u = reader_at(tu, start);
    EXPECT_EQ(u.read_tu().size(), 2u * dwg::kMaxStringLength);
    EXPECT_FALSE(u.has_error());

    // One more character: the length alone sets the error, even with the
    // characters present.
    BitWriter tv_over = prefix(start);
    tv_over.write_tv(at_limit + "q");
    BitReader over = reader_at(tv_over, start);
    EXPECT_EQ(over.read_tv(), "");
    EXPECT_TRUE(over.has_error());

    BitWriter tu_over = prefix(start);
    tu_over.write_tu(std::vector<std::uint16_t>(dwg::kMaxStringLength + 1, 'q'));
    BitReader u_over = reader_at(tu_over, start);
    EXPECT_EQ(u_over.read_tu(), "");
    EXPECT_TRUE(u_over.has_error());
  }
}

TEST(TextTest, ShortData) {
  // TV: the characters must all be there; nothing of them is consumed.
  BitWriter tv;
  tv.write_bs(5);
  tv.write_rc('a');
  tv.write_rc('b');
  BitReader r(tv.bytes().data(), tv.bytes().size());
  EXPECT_EQ(r.read_tv(), "");
  EXPECT_TRUE(r.has_error());
  EXPECT_EQ(r.position(), 10u);

  // TU: the units read so far are kept.
  BitWriter tu;
  tu.write_bs(4);
  tu.write_rs('a');
  tu.write_rs(0x05D0);
  tu.write_rc('c');
  BitReader u(tu.bytes().data(), tu.bytes().size());
  EXPECT_EQ(u.read_tu(), "a\xD7\x90");
  EXPECT_TRUE(u.has_error());

  // A high surrogate whose partner is cut off stands alone.
  BitWriter cut;
  cut.write_bs(2);
  cut.write_rs(0xD83D);
  BitReader c(cut.bytes().data(), cut.bytes().size());
  EXPECT_EQ(c.read_tu(), kLoneHigh);
  EXPECT_TRUE(c.has_error());
}

TEST(TextTest, R2007TextWithoutStringStreamIsEmpty) {
  // The main data holds what would read as a valid TV; an R2007+ object
  // without a string stream still has empty strings and consumes nothing.
  BitWriter w;
  w.write_tv("NAME");
  w.write_rl(0);
  w.write_bit(false);  // presence flag: no string stream
  BitReader r(w.bytes().data(), w.bytes().size());
  r.locate_string_stream(static_cast<std::uint32_t>(w.bit_size()));
  EXPECT_TRUE(r.r2007_text());
  EXPECT_FALSE(r.has_string_stream());
  EXPECT_EQ(r.position(), 0u);
  EXPECT_EQ(r.read_text(), "");
  EXPECT_EQ(r.position(), 0u);
  EXPECT_FALSE(r.has_error());
  EXPECT_EQ(r.read_tv(), "NAME");

  BitReader with_error(w.bytes().data(), w.bytes().size());
  with_error.set_r2007_text(true);
  with_error.seek(1u << 20);
  EXPECT_EQ(with_error.read_text(), "");
  EXPECT_TRUE(with_error.has_error());
}

// Main data: an RL, a T, a BS, a T; strings in the stream.
struct R2007Object {
  BitWriter bytes;
  std::uint32_t end_bit = 0;
};

R2007Object make_object(const std::vector<std::u16string>& strings, std::uint64_t filler_units,
                        std::uint64_t start) {
  R2007Object object;
  object.bytes = prefix(start);
  object.bytes.write_rl(0xCAFE0001);
  object.bytes.write_bs(77);
  BitWriter stream;
  for (const auto& s : strings) stream.write_tu(s);
  // Filler units make long streams; they follow the strings that are read.
  stream.write_tu(std::u16string(filler_units, u'.'));
  object.bytes.write_string_stream(stream);
  object.end_bit = static_cast<std::uint32_t>(object.bytes.bit_size());
  object.bytes.write_handle(4, 0x1F);  // handle stream
  return object;
}

TEST(StringStreamTest, ShortAndLongSizes) {
  const std::vector<std::u16string> strings = {u"*Model_Space", u"\U0001F600 \x05D0"};
  // 10 filler units keep the size below 0x8000 bits; 3000 need the long form.
  for (const std::uint64_t filler : {std::uint64_t{10}, std::uint64_t{3000}}) {
    for (const std::uint64_t start : kTextStartBits) {
      SCOPED_TRACE("filler " + std::to_string(filler) + " at bit " + std::to_string(start));
      const R2007Object object = make_object(strings, filler, start);
      BitReader r(object.bytes.bytes().data(), object.bytes.bytes().size());
      r.set_limit(object.end_bit);
      r.seek(start);
      r.locate_string_stream(object.end_bit);
      ASSERT_TRUE(r.has_string_stream());
      EXPECT_EQ(r.position(), start);
      EXPECT_EQ(r.read_rl(), 0xCAFE0001u);
      EXPECT_EQ(r.read_text(), "*Model_Space");
      EXPECT_EQ(r.read_bs(), 77);
      EXPECT_EQ(r.read_text(), kSmile + " \xD7\x90");
      EXPECT_EQ(r.read_text().size(), filler);
      EXPECT_FALSE(r.has_error());
    }
  }
}

TEST(StringStreamTest, LongSizeWords) {
  // Flag at bit e - 1; the low word 0x8010 (bit 15 set) right before it; the
  // high word 0x0002 before that: 2 << 15 | 0x10 = 0x10010 bits.
  const std::uint64_t stream_bits = 0x10010;
  BitWriter w;
  w.write_bits(0, 7);
  const std::uint64_t stream_start = w.bit_size();
  for (std::uint64_t i = 0; i < stream_bits; ++i) w.write_bit(false);
  w.write_rs(0x0002);
  w.write_rs(0x8010);
  w.write_bit(true);
  BitReader r(w.bytes().data(), w.bytes().size());
  r.locate_string_stream(static_cast<std::uint32_t>(w.bit_size()));
  ASSERT_TRUE(r.has_string_stream());
  EXPECT_EQ(r.string_bit_pos(), stream_start);
}

TEST(StringStreamTest, NoStreamCases) {
  struct Case {
    const char* name;
    std::function<void(BitWriter&)> tail;
    std::int64_t end_shift;  // added to the written size to form the end bit
  };
  const Case cases[] = {
      {"presence flag 0",
       [](BitWriter& w) {
         w.write_rs(8);
         w.write_bit(false);
       },
       0},
      {"size 0",
       [](BitWriter& w) {
         w.write_rs(0);
         w.write_bit(true);
       },
       0},
      {"size reaching before the data",
       [](BitWriter& w) {
         w.write_rs(0x7000);
         w.write_bit(true);
       },
       0},
      {"long size reaching before the data",
       [](BitWriter& w) {
         w.write_rs(0x0001);
         w.write_rs(0x8000);
         w.write_bit(true);
       },
       0},
      {"end bit beyond the buffer",
       [](BitWriter& w) {
         w.write_rs(8);
         w.write_bit(true);
       },
       64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    w.write_tv("ABCDEFGH");
    c.tail(w);
    const std::uint64_t end = w.bit_size() + c.end_shift;
    BitReader r(w.bytes().data(), w.bytes().size());
    r.read_bit();
    r.locate_string_stream(static_cast<std::uint32_t>(end));
    EXPECT_FALSE(r.has_string_stream());
    EXPECT_TRUE(r.r2007_text());
    EXPECT_EQ(r.position(), 1u);
    EXPECT_FALSE(r.has_error());
  }

  // A flag outside the reader's limit is not looked at.
  BitWriter w;
  w.write_tu(u"ab");
  BitWriter stream;
  stream.write_tu(u"x");
  w.write_string_stream(stream);
  const auto end = static_cast<std::uint32_t>(w.bit_size());
  BitReader limited(w.bytes().data(), w.bytes().size());
  limited.set_limit(end - 1);
  limited.locate_string_stream(end);
  EXPECT_FALSE(limited.has_string_stream());
  BitReader open(w.bytes().data(), w.bytes().size());
  open.locate_string_stream(end);
  EXPECT_TRUE(open.has_string_stream());
  EXPECT_EQ(open.read_text(), "x");

  // A reader already in error finds nothing and stays in error.
  BitReader failed(w.bytes().data(), w.bytes().size());
  failed.seek(1u << 20);
  failed.locate_string_stream(end);
  EXPECT_FALSE(failed.has_string_stream());
  EXPECT_TRUE(failed.has_error());
}

TEST(StringStreamTest, StreamReadsStopAtBufferEnd) {
  // An 8-bit string (TV) from the stream stops at the first missing byte.
  BitWriter w;
  w.write_bs(6);
  w.write_rc('a');
  w.write_rc('b');
  BitReader r(w.bytes().data(), w.bytes().size());
  r.set_string_stream(w.bytes().data(), w.bytes().size(), 0);
  EXPECT_EQ(r.read_tv(), "ab");
  EXPECT_TRUE(r.has_error());
  EXPECT_EQ(r.position(), 0u);

  BitReader u(w.bytes().data(), w.bytes().size());
  u.set_string_stream(w.bytes().data(), w.bytes().size(), w.bit_size());
  EXPECT_EQ(u.read_str_bs(), 0);
  EXPECT_TRUE(u.has_error());

  BitReader none(w.bytes().data(), w.bytes().size());
  EXPECT_EQ(none.read_str_rc(), 0);
  EXPECT_TRUE(none.has_error());
}

TEST(StringStreamTest, ColourNamesOfR2007ComeFromTheStream) {
  // A CMC with both name flags, then a T: the names are strings of the
  // stream, so the T after the colour reads the third string.
  BitWriter w;
  w.write_cmc(4, 0, 0xC2112233, 3);
  w.write_bs(9);
  BitWriter stream;
  stream.write_tu(u"Color 1");
  stream.write_tu(u"Book");
  stream.write_tu(u"Next");
  w.write_string_stream(stream);
  const auto end = static_cast<std::uint32_t>(w.bit_size());
  BitReader r(w.bytes().data(), w.bytes().size());
  r.set_limit(end);
  r.locate_string_stream(end);
  const dwg::CmcColor color = r.read_cmc(dwg::DwgVersion::r2013);
  EXPECT_EQ(color.rgb, 0xC2112233u);
  EXPECT_TRUE(color.has_rgb);
  EXPECT_EQ(r.read_bs(), 9);
  EXPECT_EQ(r.read_text(), "Next");
  EXPECT_FALSE(r.has_error());

  // Without a string stream nothing is read for the names.
  BitWriter plain;
  plain.write_cmc(4, 0, 5, 3);
  plain.write_bs(9);
  BitReader p(plain.bytes().data(), plain.bytes().size());
  p.set_r2007_text(true);
  p.read_cmc(dwg::DwgVersion::r2007);
  EXPECT_EQ(p.read_bs(), 9);
  EXPECT_FALSE(p.has_error());
}

}  // namespace
