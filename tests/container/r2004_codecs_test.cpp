/*
 * Tests the R2004 codecs. decompress_r2004 returns a buffer of the expected size plus the count
 * actually produced, and decompress_r2004_into writes only a window of a caller's buffer. The file
 * also covers the XOR masks for the file header and page headers, and r2004_output_bound. Streams
 * are built by hand from opcodes or by compress_literal, with pattern giving bytes that vary by
 * position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dwg/container/r2004_codecs.h"
#include "tests/support/r2004_test_image.h"

namespace dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes pattern(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i % 251);
  return out;
}

// A literal run of `n` bytes (4 or more) of the pattern.
Bytes literal(std::size_t n) {
  // compress_literal's stream ends in a 3-byte end marker; dropping it lets a test append further
  // opcodes after the literal run.
  Bytes stream = testsupport::compress_literal(pattern(n));
  stream.resize(stream.size() - 3);  // without the end marker
  return stream;
}

Bytes repeat(std::uint8_t value, std::size_t n) {
  return Bytes(n, value);
}

TEST(R2004Decompress, HandMadeStreams) {
  const Bytes abcd = text_bytes("ABCD");
  // Opcode 0x01 is a literal run of four bytes. It is the common start of the match cases, which
  // need earlier output to copy from.
  const Bytes literal_abcd = concat({{0x01}, abcd});
  const struct {
    const char* what;
    Bytes stream;
    std::size_t expected;
    // The literal lengths fit one rule: 0x01 and 0x05 give 4 and 8, i.e. plus 3. 0x00 starts an
    // extension where each further 0x00 adds 255 and the last byte n adds n + 18 (0x00 0x01 gives
    // 19, 0x00 0x00 0x03 gives 255 + 21 = 276).
    Bytes output;  // the produced bytes
  } cases[] = {
      {"short literal run", concat({{0x05}, text_bytes("ABCDEFGH")}), 8, text_bytes("ABCDEFGH")},
      {"literal run with two-byte length extension", concat({{0x00, 0x00, 0x03}, pattern(276)}),
       276, pattern(276)},
      {"literal run with one-byte extension", concat({{0x00, 0x01}, pattern(19)}), 19, pattern(19)},
      {"short match with trailing literals", concat({literal_abcd, {0x42, 0x00}, text_bytes("EF")}),
       9, text_bytes("ABCDDDDEF")},
      {"short match at distance 4", concat({literal_abcd, {0x4E, 0x00}, text_bytes("XY")}), 9,
       text_bytes("ABCDABCXY")},
      {"0x20 match", concat({literal_abcd, {0x22, 0x0C, 0x00, 0x11, 0x00, 0x00}}), 8,
       text_bytes("ABCDABCD")},
      {"0x20 match with length extension, overlapping",
       concat({literal_abcd, {0x20, 0x00, 0x05, 0x00, 0x00, 0x11, 0x00, 0x00}}), 4 + 293,
       concat({abcd, repeat('D', 293)})},
      {"0x20 match overlapping its source more than twice",
       concat({literal_abcd, {0x28, 0x08, 0x00, 0x11, 0x00, 0x00}}), 14,
       text_bytes("ABCDBCDBCDBCDB")},
      {"0x10 match with length extension",
       concat({literal_abcd, {0x10, 0x00, 0x03, 0x00, 0x00, 0x11}}), 4 + 267,
       concat({abcd, repeat(0, 267)})},
      {"literal run after a match without trailing literals",
       concat({literal_abcd, {0x22, 0x0C, 0x00, 0x01}, text_bytes("WXYZ")}), 12,
       text_bytes("ABCDABCDWXYZ")},
      {"reference before the start writes zeros", concat({literal_abcd, {0x50, 0x02, 0x11}}), 12,
       concat({abcd, repeat(0, 4)})},
      {"output stops at the expected size", concat({{0x05}, text_bytes("ABCDEFGH")}), 5,
       text_bytes("ABCDE")},
      {"input ends inside a literal run", concat({{0x05}, text_bytes("ABC")}), 8,
       text_bytes("ABC")},
      {"0x11 ends the stream", concat({literal_abcd, {0x11, 0x00, 0x00}}), 16, abcd},
      {"empty extension at the end of the input", {0x00}, 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecompressResult result = decompress_r2004(c.stream.data(), c.stream.size(), c.expected);
    // bytes always has the expected size, however little was produced; produced counts the real
    // output.
    ASSERT_EQ(result.bytes.size(), c.expected);
    ASSERT_EQ(result.produced, c.output.size());
    EXPECT_EQ(Bytes(result.bytes.begin(), result.bytes.begin() + result.produced), c.output);
    // Output that stopped early, at 0x11, cut input or an empty extension, leaves the rest of the
    // buffer zero.
    for (std::size_t i = result.produced; i < c.expected; ++i) EXPECT_EQ(result.bytes[i], 0);
  }
}

// Distances from 0x4000 up need that much output before them.
TEST(R2004Decompress, FarReferences) {
  // n = 0x4008 literal bytes: enough output for a distance just over 0x4000.
  const std::size_t n = 0x4000 + 8;
  const Bytes head = literal(n);
  // 0x12: length 4, distance (5 | 0 << 6) + 0x4000; 0x1A adds 0x4000 more.
  const Bytes near = concat({head, {0x12, 0x14, 0x00, 0x11, 0x00, 0x00}});
  const DecompressResult copied = decompress_r2004(near.data(), near.size(), n + 4);
  ASSERT_EQ(copied.produced, n + 4);
  for (std::size_t i = 0; i < 4; ++i) {
    // The copy comes from 0x4005 back. With 0x1A the distance becomes 0x8005, more than the 0x4008
    // bytes written, so that match yields zeros.
    EXPECT_EQ(copied.bytes[n + i], copied.bytes[n + i - 0x4005]) << i;
  }
  const Bytes far = concat({head, {0x1A, 0x14, 0x00, 0x11, 0x00, 0x00}});
  const DecompressResult zeroed = decompress_r2004(far.data(), far.size(), n + 4);
  ASSERT_EQ(zeroed.produced, n + 4);
  EXPECT_EQ(Bytes(zeroed.bytes.begin() + n, zeroed.bytes.end()), repeat(0, 4));
}

TEST(R2004Decompress, EmptyInputsProduceNothing) {
  const Bytes stream = {0x05, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  // A null source, an empty source and an expected size of 0 each produce nothing.
  EXPECT_EQ(decompress_r2004(nullptr, 9, 8).produced, 0u);
  EXPECT_TRUE(decompress_r2004(stream.data(), 0, 8).bytes.empty());
  EXPECT_TRUE(decompress_r2004(stream.data(), stream.size(), 0).bytes.empty());
  Bytes dest(16, 0xEE);
  EXPECT_EQ(decompress_r2004_into(nullptr, 9, dest.data(), 16, 0), 0u);
  EXPECT_EQ(decompress_r2004_into(stream.data(), stream.size(), nullptr, 16, 0), 0u);
  EXPECT_EQ(decompress_r2004_into(stream.data(), 0, dest.data(), 16, 0), 0u);
  EXPECT_EQ(decompress_r2004_into(stream.data(), stream.size(), dest.data(), 8, 8), 0u);
  EXPECT_EQ(dest, repeat(0xEE, 16));
}

TEST(R2004Decompress, WindowedFormWritesOnlyItsWindow) {
  // Literal ABCD, then a match 6 back from absolute position 14: the bytes
  // before the window are reachable.
  const Bytes stream = {0x01, 'A', 'B', 'C', 'D', 0x45, 0x01, 'E', 0x11, 0x00, 0x00};
  // dest holds "0123456789" before the window starting at 10, so a match can copy from positions 8
  // and 9.
  Bytes dest = text_bytes("0123456789");
  dest.resize(24, '.');
  const std::size_t written =
      decompress_r2004_into(stream.data(), stream.size(), dest.data(), 18, 10);
  // ABCD lands at 10..13. The match at 14 copies 3 bytes from 8, 9 and the fresh A at 10, and E
  // follows, filling 10..17 and leaving the dots after it.
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(std::string(dest.begin(), dest.end()), "0123456789ABCD89AE......");

  // The window's end stops the output; nothing after it changes.
  Bytes small(12, '.');
  const Bytes run = {0x05, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  // The window 4..8 takes only the first four of the eight literal bytes.
  EXPECT_EQ(decompress_r2004_into(run.data(), run.size(), small.data(), 8, 4), 4u);
  EXPECT_EQ(std::string(small.begin(), small.end()), "....ABCD....");
}

TEST(R2004Masks, HeaderKeyStream) {
  const Bytes zeros(16, 0);
  Bytes key(16, 0);
  // Zero input exposes the key stream itself, checked against a fixed expected sequence.
  unmask_r2004_header(zeros.data(), key.data(), key.size());
  EXPECT_EQ(key, (Bytes{0x29, 0x23, 0xBE, 0x84, 0xE1, 0x6C, 0xD6, 0xAE, 0x52, 0x90, 0x49, 0xF1,
                        0xF1, 0xBB, 0xE9, 0xEB}));
  // Masking twice gives the bytes back; null pointers change nothing.
  const Bytes plain = text_bytes("AcFssFcAJMB");
  Bytes masked(plain.size()), again(plain.size());
  unmask_r2004_header(plain.data(), masked.data(), plain.size());
  unmask_r2004_header(masked.data(), again.data(), masked.size());
  EXPECT_EQ(again, plain);
  // A null source and a zero length both leave the destination unchanged.
  unmask_r2004_header(nullptr, again.data(), again.size());
  unmask_r2004_header(plain.data(), again.data(), 0);
  EXPECT_EQ(again, plain);
}

TEST(R2004Masks, PageHeaderWords) {
  Bytes words(32, 0);
  // words[0..3] hold 0x4163043B little-endian; apart from byte 4, the rest stay zero.
  words[0] = 0x3B;  // 0x4163043B
  words[1] = 0x04;
  words[2] = 0x63;
  words[3] = 0x41;
  words[4] = 0x07;
  const struct {
    std::uint32_t offset;
    std::uint32_t mask;
  } cases[] = {{0, 0x4164536B}, {0x100, 0x4164526B}, {0x12345678, 0x4164536B ^ 0x12345678}};
  for (const auto& c : cases) {
    Bytes masked(32), plain(32);
    unmask_page_header(words.data(), masked.data(), c.offset);
    for (std::size_t i = 0; i < 32; ++i) {
      // Each of the 32 bytes is XORed with mask byte i % 4, low byte first.
      EXPECT_EQ(masked[i], words[i] ^ static_cast<std::uint8_t>(c.mask >> (8 * (i % 4)))) << i;
    }
    unmask_page_header(masked.data(), plain.data(), c.offset);
    EXPECT_EQ(plain, words);
  }
  Bytes untouched(32, 0xAA);
  // A null source leaves the 32-byte destination unchanged.
  unmask_page_header(nullptr, untouched.data(), 0);
  EXPECT_EQ(untouched, Bytes(32, 0xAA));
}

// No declared size can make a stream produce more than its bound.
TEST(R2004Decompress, OutputBoundHoldsForTheLongestRuns) {
  // After the ABCD literal, opcode 0x20 reads seven 0x00 extension bytes and then 0xFF.
  const Bytes stream = {0x01, 'A', 'B', 'C', 'D', 0x20, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x00};
  const DecompressResult result = decompress_r2004(stream.data(), stream.size(), 1 << 16);
  // The match length is 255 per zero byte, 255 for the 0xFF, plus 31 and 2. So 4 + 1785 + 255 + 33
  // = 2077 bytes, well below the declared 1 << 16: the stream, not the size, sets the limit.
  EXPECT_EQ(result.produced, 4u + 255 * 7 + 255 + 31 + 2);
  // The bound depends only on the stream length, here 16 bytes.
  EXPECT_LE(result.produced, r2004_output_bound(stream.size()));
}

}  // namespace
}  // namespace dwg
