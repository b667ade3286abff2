/*
 * Tests the raw byte probes, which scan a buffer for plausible double pairs, text runs and small
 * integers, and the case-insensitive string helpers. Each probe takes a data pointer, a length and
 * a cap on results. The cases pin down value bounds, the byte offset of each hit, how caps end the
 * passes, and which of two passes runs first. Doubles are written little-endian so that the inputs
 * do not depend on the host.
 */
#include "dwg/container/raw_probes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dwg/container/to_upper.h"

namespace dwg {
namespace raw_probes_test {

using Bytes = std::vector<std::uint8_t>;

// Copies the IEEE bit pattern and emits it low byte first, matching the order the probes read.
void put_double(Bytes& out, double value) {
  std::uint64_t raw = 0;
  std::memcpy(&raw, &value, sizeof raw);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
}

Bytes pair_bytes(double x, double y) {
  Bytes out;
  put_double(out, x);
  put_double(out, y);
  return out;
}

Bytes text_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

TEST(RawProbes, DoublePairBounds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, y;
    bool found;
  };
  // Per these cases, components up to a magnitude of 1e7 pass, while 10000000.5 and -1e7 - 1 fail,
  // and NaN and infinities always fail. The pair (0.5, 0.25) fails but (0.5, 2.0) passes. Zero and
  // a denormal pass only when the other component is non-zero.
  const Case cases[] = {{0.5, 0.25, false}, {0.5, 2.0, true},         {1e7, 3.0, true},
                        {-1e7, -1e7, true}, {10000000.5, 3.0, false}, {3.0, -1e7 - 1, false},
                        {kNaN, 3.0, false}, {3.0, kInf, false},       {-kInf, 3.0, false},
                        {0.0, 1.0, true},   {4.9e-324, 2.0, true},    {0.0, 0.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const Bytes bytes = pair_bytes(c.x, c.y);
    const auto pairs = probe_double_pairs(bytes.data(), bytes.size(), 1);
    ASSERT_EQ(pairs.size(), c.found ? 1u : 0u);
    if (c.found) {
      EXPECT_EQ(pairs[0].x, c.x);
      EXPECT_EQ(pairs[0].y, c.y);
    }
  }
}

TEST(RawProbes, DoublePairWindowsOffsetsAndCaps) {
  const Bytes pair = pair_bytes(12.5, 4.0);
  // Fifteen bytes is one short of a pair, and cap 0 yields nothing even on a whole pair.
  EXPECT_TRUE(probe_double_pairs(pair.data(), 15, 10).empty());
  EXPECT_TRUE(probe_double_pairs(pair.data(), pair.size(), 0).empty());

  // Unaligned, and the same value met by two windows is reported twice.
  Bytes bytes = {0xAA, 0xBB, 0xCC};
  for (const double v : {12.5, 4.0, 100.0}) put_double(bytes, v);
  const auto at = probe_double_pairs_at(bytes.data(), bytes.size(), 10);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0].offset, 3u);
  EXPECT_EQ(at[0].x, 12.5);
  EXPECT_EQ(at[0].y, 4.0);
  EXPECT_EQ(at[1].offset, 11u);
  EXPECT_EQ(at[1].x, 4.0);
  EXPECT_EQ(at[1].y, 100.0);
  const auto capped = probe_double_pairs_at(bytes.data(), bytes.size(), 1);
  ASSERT_EQ(capped.size(), 1u);
  EXPECT_EQ(capped[0].offset, 3u);
  // The offset-less probe reports the same two pairs.
  EXPECT_EQ(probe_double_pairs(bytes.data(), bytes.size(), 10).size(), 2u);
}

TEST(RawProbes, StringPasses) {
  const Bytes utf16 = {'H', 0, 'E', 0, 'L', 0, 'L', 0, 'O', 0};
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t cap;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"8-bit runs", {'A', 'B', 0, 'C', 'D', 'E', 'F', 'G'}, 8, {"CDEFG"}},
      {"UTF-16 only", utf16, 8, {"HELLO"}},
      {"8-bit then UTF-16",
       [&] {
         Bytes b = text_bytes("plot.ctb");
         b.insert(b.end(), {0x01, 0x01});
         b.insert(b.end(), utf16.begin(), utf16.end());
         return b;
       }(),
       8,
       {"plot.ctb", "HELLO"}},
      {"cap 1 ends the 8-bit pass", text_bytes("ABCD\x01WXYZ"), 1, {"ABCD"}},
      {"cap 0", text_bytes("ABCDEFGH"), 0, {}},
      {"odd last byte ignored by UTF-16", {'V', 0, 'W', 0, 'X', 0, 'Y', 0, 'Z'}, 8, {"VWXY"}},
      {"too short", text_bytes("ABC"), 8, {}},
      {"empty", {}, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs need at least 4 characters (last argument). The 8-bit pass runs before the UTF-16 pass,
    // and the cap counts strings across both.
    EXPECT_EQ(probe_strings(c.bytes.data(), c.bytes.size(), c.cap, 4), c.expected);
  }
  // No de-duplication.
  const Bytes twice = text_bytes(
      "ABCD\x01"
      "ABCD");
  EXPECT_EQ(probe_strings(twice.data(), twice.size(), 8, 4),
            (std::vector<std::string>{"ABCD", "ABCD"}));
}

TEST(RawProbes, SmallIntegerPasses) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t cap;
    std::vector<SmallInteger> expected;
  };
  // The 16-bit pass precedes the 32-bit one. {5, 0, 0, 0} gives width 2 at offset 0, then width 4
  // at offset 0.
  const Case cases[] = {
      {"16-bit then 32-bit", {5, 0, 0, 0}, 16, {{0, 5, 2}, {0, 5, 4}}},
      {"cap 1", {5, 0, 0, 0}, 1, {{0, 5, 2}}},
      {"cap 0", {5, 0, 0, 0}, 0, {}},
      {"bounds 1 and 99", {0, 99, 0, 100, 0, 1, 0}, 16, {{1, 99, 2}, {5, 1, 2}}},
      {"one byte", {5}, 16, {}},
      {"three bytes", {0, 7, 0}, 16, {{1, 7, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = probe_small_integers(c.bytes.data(), c.bytes.size(), c.cap);
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].offset, c.expected[i].offset) << i;
      EXPECT_EQ(found[i].value, c.expected[i].value) << i;
      EXPECT_EQ(found[i].width, c.expected[i].width) << i;
    }
  }
}

TEST(UpperCasing, ContainsNoCase) {
  // Only ASCII letters change, so the 0xE9 byte passes through as is.
  EXPECT_EQ(to_upper("AcDb:Objects_1\xE9"), "ACDB:OBJECTS_1\xE9");
  EXPECT_TRUE(contains_no_case("MULTILEADER", "leader"));
  EXPECT_TRUE(contains_no_case("AcDb:AcDsPrototype_1b", "acdsprototype"));
  // An empty or null needle matches any haystack, even an empty one.
  EXPECT_TRUE(contains_no_case("anything", ""));
  EXPECT_TRUE(contains_no_case("anything", nullptr));
  EXPECT_TRUE(contains_no_case("", nullptr));
  EXPECT_FALSE(contains_no_case("AcDb:Header", "AcDs"));
  // The needle must occur inside the haystack. A longer needle containing the haystack does not
  // match.
  EXPECT_FALSE(contains_no_case("IDX", "DATIDX"));
}

}  // namespace raw_probes_test
}  // namespace dwg
