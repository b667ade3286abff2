/*
 * Tests the helpers that shorten and escape text for messages. shortened_sample leaves text at or
 * under its first limit as it is; otherwise it keeps at most the second limit in bytes, cut back
 * to a UTF-8 character boundary, and appends "...".
 */
#include "dwg/bits/text_samples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextSamples, ShortenedOnACharacterBoundary) {
  const std::string ascii48(48, 'a');
  const std::string ascii49(49, 'a');
  // 44 ASCII bytes, then a 2-byte and a 3-byte character: byte 45 is inside
  // the 2-byte one, so the cut falls before it.
  const std::string split2 = std::string(44, 'a') + "\xC3\xA9" + "\xE2\x82\xAC" + "zz";
  // A 3-byte character across bytes 43 to 45, and one that ends at byte 44.
  const std::string split3 = std::string(43, 'a') + "\xE2\x82\xAC" + std::string(10, 'b');
  // The 42 ASCII bytes plus the 3-byte character end exactly at byte 45, so that character is kept
  // whole.
  const std::string whole3 = std::string(42, 'a') + "\xE2\x82\xAC" + std::string(10, 'b');
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {ascii48, ascii48},
      {ascii49, std::string(45, 'a') + "..."},
      {split2, std::string(44, 'a') + "..."},
      {split3, std::string(43, 'a') + "..."},
      {whole3, std::string(42, 'a') + "\xE2\x82\xAC..."},
      {std::string(45, 'a') + "\xE2\x82\xAC" + "cc", std::string(45, 'a') + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dwg::shortened_sample(c.text, 48, 45), c.expected) << c.text;
  }
  // The keep limit of 1 falls inside the first 3-byte character, so none of it is kept.
  EXPECT_EQ(dwg::shortened_sample("\xE2\x82\xAC\xE2\x82\xAC", 2, 1), "...");
  EXPECT_EQ(dwg::shortened_sample("abcdef", 3, 10), "abcdef...");
}

TEST(TextSamples, QuotedListsAndEscapes) {
  std::string out = "x: ";
  // Only two items are appended, quoted, after the text already in out; the pair {32, 29} cuts a
  // 33-byte item to 29 bytes plus "...".
  dwg::append_quoted_samples(out, {"one", "two", "three"}, 2, "; ", {32, 29});
  EXPECT_EQ(out, "x: 'one'; 'two'");
  out.clear();
  dwg::append_quoted_samples(out, {std::string(33, 'q')}, 5, ", ", {32, 29});
  EXPECT_EQ(out, "'" + std::string(29, 'q') + "...'");

  // escape_controls writes control bytes, 0x7F and NUL as \xNN but keeps UTF-8 bytes;
  // escape_unprintable also escapes bytes above 0x7E.
  EXPECT_EQ(dwg::escape_controls("plain \xC3\xA9 text"), "plain \xC3\xA9 text");
  EXPECT_EQ(dwg::escape_controls(std::string("a\nb\x1b[2J\x7f") + std::string(1, '\0')),
            "a\\x0ab\\x1b[2J\\x7f\\x00");
  EXPECT_EQ(dwg::escape_unprintable("AC1009 ~"), "AC1009 ~");
  EXPECT_EQ(dwg::escape_unprintable("\xC3\xA9\x9b\x1f\x7f "), "\\xc3\\xa9\\x9b\\x1f\\x7f ");
}

}  // namespace
