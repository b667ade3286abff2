#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "dwg/container/r2007_codecs.h"
#include "tests/support/r2007_test_image.h"

namespace dwg {
namespace {

using testsupport::Bytes;
using Form = testsupport::R21TestEncoder::Form;

Bytes r21_counting(std::size_t n, std::uint8_t from = 1) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(from + 3 * i);
  return out;
}

Bytes r21_decompress(const Bytes& source, std::size_t size) {
  return decompress_r21(source.data(), source.size(), size);
}

// What a match appends: each byte `offset` back, zero before the start.
void r21_apply_match(Bytes& out, std::uint32_t offset, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) {
    out.push_back(offset <= out.size() ? out[out.size() - offset] : 0);
  }
}

TEST(R2007Codecs, DeinterleavesWhatWasInterleaved) {
  const Bytes data = r21_counting(3 * 239);
  const Bytes interleaved = testsupport::interleave_rs(data, 3, 239);
  EXPECT_EQ(deinterleave_rs_blocks(interleaved.data(), interleaved.size(), 3, 239), data);
  // A short buffer gives each codeword what lies in it.
  const Bytes part = deinterleave_rs_blocks(interleaved.data(), 7, 3, 239);
  EXPECT_EQ(part, (Bytes{interleaved[0], interleaved[3], interleaved[6], interleaved[1],
                         interleaved[4], interleaved[2], interleaved[5]}));
  // More codewords than bytes take nothing beyond them.
  EXPECT_EQ(deinterleave_rs_blocks(interleaved.data(), 4, std::uint64_t{1} << 62, 251),
            Bytes(interleaved.begin(), interleaved.begin() + 4));
  EXPECT_TRUE(deinterleave_rs_blocks(nullptr, 10, 1, 239).empty());
  EXPECT_TRUE(deinterleave_rs_blocks(interleaved.data(), 10, 0, 239).empty());
  EXPECT_TRUE(deinterleave_rs_blocks(interleaved.data(), 10, 1, 0).empty());
}

TEST(R2007Codecs, SystemPageSizeSaturates) {
  EXPECT_EQ(rs_block_size(0), 1024u);
  EXPECT_EQ(rs_block_size(1), 1024u);
  EXPECT_EQ(rs_block_size(1000), 2304u);
  EXPECT_EQ(rs_block_size(std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(r21_output_bound(std::numeric_limits<std::uint64_t>::max() / 2),
            std::numeric_limits<std::uint64_t>::max());
}

TEST(R2007Codecs, LiteralsOfEveryLengthKeepTheirOrder) {
  for (std::size_t n = 1; n <= 300; n += (n < 70 ? 1 : 37)) {
    SCOPED_TRACE(n);
    const Bytes content = r21_counting(n);
    const Bytes stream = testsupport::R21TestEncoder().literal(content).encode();
    EXPECT_EQ(r21_decompress(stream, n), content);
    // Copied on its own, the literal writes the same bytes.
    Bytes out(n);
    std::uint8_t* cursor = out.data();
    copy_r21_literal(cursor, testsupport::r21_literal_source(content).data(), n);
    EXPECT_EQ(cursor, out.data() + n);
    EXPECT_EQ(out, content);
  }
}

TEST(R2007Codecs, EveryMatchFormCopiesFromItsOffset) {
  const struct {
    Form form;
    std::uint32_t offset;
    std::uint32_t length;
  } cases[] = {
      {Form::short_0x30, 1, 3},    {Form::short_0x30, 40, 14},  {Form::short_0x10, 2, 18},
      {Form::short_0x10, 200, 5},  {Form::long_0x00, 7, 19},    {Form::long_0x00, 300, 50},
      {Form::medium_0x20, 9, 200}, {Form::long_0x28, 64, 1000}, {Form::long_0x28, 3, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.form) << " " << c.offset << " " << c.length);
    // A literal, the match, a short literal after it, a long one, then the
    // same match again straight after another match.
    const Bytes head = r21_counting(320);
    const Bytes tail = r21_counting(5, 200);
    const Bytes long_tail = r21_counting(40, 90);
    Bytes expected = head;
    r21_apply_match(expected, c.offset, c.length);
    expected.insert(expected.end(), tail.begin(), tail.end());
    r21_apply_match(expected, c.offset, c.length);
    expected.insert(expected.end(), long_tail.begin(), long_tail.end());
    r21_apply_match(expected, 1, 4);
    r21_apply_match(expected, c.offset, c.length);
    const Bytes stream = testsupport::R21TestEncoder()
                             .literal(head)
                             .match(c.offset, c.length, c.form)
                             .literal(tail)
                             .match(c.offset, c.length, c.form)
                             .literal(long_tail)
                             .match(1, 4, Form::short_0x30)
                             .match(c.offset, c.length, c.form)
                             .encode();
    EXPECT_EQ(r21_decompress(stream, expected.size()), expected);
  }
}

TEST(R2007Codecs, MatchesOverlapAndReachBeforeTheStart) {
  const Bytes head = r21_counting(8);
  // Offset 1 repeats the last byte; offset 3 repeats the last three.
  Bytes expected = head;
  r21_apply_match(expected, 1, 10);
  r21_apply_match(expected, 3, 7);
  const Bytes overlapping = testsupport::R21TestEncoder()
                                .literal(head)
                                .match(1, 10, Form::short_0x30)
                                .match(3, 7, Form::short_0x30)
                                .encode();
  EXPECT_EQ(r21_decompress(overlapping, expected.size()), expected);

  // An offset beyond the output so far, and the medium form's offset 0,
  // write zeros.
  Bytes zeros = head;
  zeros.resize(8 + 12 + 9, 0);
  const Bytes beyond = testsupport::R21TestEncoder()
                           .literal(head)
                           .match(100, 12, Form::short_0x10)
                           .match(0, 9, Form::medium_0x20)
                           .encode();
  EXPECT_EQ(r21_decompress(beyond, zeros.size()), zeros);
}

TEST(R2007Codecs, OutputIsExactlyTheRequestedSize) {
  const Bytes content = r21_counting(40);
  const Bytes stream = testsupport::R21TestEncoder().literal(content).encode();
  // Shorter: the literal that does not fit is skipped and zeros follow.
  EXPECT_EQ(r21_decompress(stream, 10), Bytes(10, 0));
  // Longer: padded with zeros.
  Bytes padded = content;
  padded.resize(64, 0);
  EXPECT_EQ(r21_decompress(stream, 64), padded);
  // The part of a literal that the source does not hold is skipped, not
  // copied in part: 32 bytes are copied, the last 8 not.
  const Bytes cut(stream.begin(), stream.end() - 1);
  Bytes first_block(content.begin(), content.begin() + 32);
  first_block.resize(40, 0);
  EXPECT_EQ(r21_decompress(cut, 40), first_block);
  // A 0x2X first byte starts at byte 4 with byte 3's low bits as length.
  EXPECT_EQ(r21_decompress({0x21, 0xEE, 0xEE, 0x03, 7, 8, 9}, 4), (Bytes{9, 8, 7, 0}));
  EXPECT_TRUE(r21_decompress({}, 4).empty());
  EXPECT_TRUE(r21_decompress(stream, 0).empty());
}

TEST(R2007Codecs, SystemPagesDecodeWithAndWithoutCorrectionFactor) {
  const Bytes payload = r21_counting(500);
  const Bytes stream = testsupport::R21TestEncoder().literal(payload).encode();
  const std::uint64_t size = rs_block_size(payload.size());
  const Bytes page = testsupport::interleave_rs(stream, size / 255, 239);
  EXPECT_EQ(decode_r2007_system_page(page.data(), page.size(), stream.size(), payload.size(), 0),
            payload);
  // A factor asks for ceil8(C) * F codeword bytes: with F = 1 that is
  // (ceil8(C) + 238) / 239 codewords.
  const std::uint64_t codewords = ((stream.size() + 7) / 8 * 8 + 238) / 239;
  const Bytes factored = testsupport::interleave_rs(stream, codewords, 239);
  EXPECT_EQ(
      decode_r2007_system_page(factored.data(), factored.size(), stream.size(), payload.size(), 1),
      payload);
  // Factors whose product wraps, or that ask for more than the file holds,
  // take no more than there is.
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 3;
  EXPECT_TRUE(
      decode_r2007_system_page(page.data(), 300, stream.size(), payload.size(), huge).empty());
  EXPECT_TRUE(decode_r2007_system_page(page.data(), page.size(), page.size(), 1, 0).size() <= 1);
  EXPECT_TRUE(decode_r2007_system_page(nullptr, 10, 1, 1, 0).empty());
}

TEST(R2007Codecs, DataPagesByEncoding) {
  Bytes content = r21_counting(100);
  r21_apply_match(content, 100, 500);
  const Bytes stream = testsupport::R21TestEncoder()
                           .literal(r21_counting(100))
                           .match(100, 500, Form::long_0x28)
                           .encode();
  const std::size_t codewords = (stream.size() + 250) / 251;
  const Bytes interleaved = testsupport::interleave_rs(stream, codewords, 251);
  const std::uint64_t c = stream.size();
  const std::uint64_t u = content.size();
  EXPECT_EQ(decode_r2007_data_page(interleaved.data(), interleaved.size(), c, u, 4, false, 0),
            content);
  // Not interleaved: encoding 1, or the raw reading of encoding 4.
  EXPECT_EQ(decode_r2007_data_page(stream.data(), stream.size(), c, u, 1, false, 0), content);
  Bytes padded = stream;
  padded.resize(255, 0);
  EXPECT_EQ(decode_r2007_data_page(padded.data(), padded.size(), c, u, 4, true, 0), content);
  // Below one codeword a page of encoding 4 is taken as it lies.
  const Bytes small = {1, 2, 3, 4};
  EXPECT_EQ(decode_r2007_data_page(small.data(), small.size(), 4, 4, 4, false, 0), small);
  // Stored: compressed size not below the decompressed one; from `start`.
  EXPECT_EQ(decode_r2007_data_page(content.data(), 600, 600, 600, 1, false, 2),
            Bytes(content.begin() + 2, content.end()));
  EXPECT_TRUE(decode_r2007_data_page(content.data(), 100, 600, 600, 1, false, 0).empty());
  EXPECT_TRUE(decode_r2007_data_page(content.data(), 600, 600, 600, 1, false, 600).empty());
  // A declared size far beyond what the bytes can produce is cut to that.
  const Bytes capped =
      decode_r2007_data_page(stream.data(), stream.size(), c, std::uint64_t{1} << 40, 1, false, 0);
  EXPECT_EQ(capped.size(), r21_output_bound(c));
}

TEST(R2007Codecs, ClassesSentinelAndObjectMapTests) {
  Bytes sentinel = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                    0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
  Bytes swapped(sentinel.begin() + 8, sentinel.end());
  swapped.insert(swapped.end(), sentinel.begin(), sentinel.begin() + 8);
  EXPECT_TRUE(has_classes_sentinel(sentinel));
  EXPECT_FALSE(has_classes_sentinel(swapped));
  EXPECT_TRUE(has_swapped_classes_sentinel(swapped));
  repair_swapped_sentinel(swapped);
  EXPECT_EQ(swapped, sentinel);
  Bytes short_swapped(swapped.begin() + 8, swapped.end());
  short_swapped.insert(short_swapped.end(), sentinel.begin(), sentinel.begin() + 7);
  const Bytes before = short_swapped;
  repair_swapped_sentinel(short_swapped);
  EXPECT_EQ(short_swapped, before);

  EXPECT_FALSE(is_plausible_object_map({0x00, 0x00}));
  EXPECT_TRUE(is_plausible_object_map({0x00, 0x01}));
  EXPECT_TRUE(is_plausible_object_map({0x07, 0xF8}));
  EXPECT_FALSE(is_plausible_object_map({0x07, 0xF9}));
  EXPECT_FALSE(is_plausible_object_map({0x01}));

  EXPECT_EQ(score_object_map_candidate({0x05}), 0);
  EXPECT_EQ(score_object_map_candidate({0x00, 0x02, 0x00, 0x00}), -1);
  // Two plausible pairs: 8 each; a repeated offset costs 4, a negative sum 10.
  EXPECT_EQ(score_object_map_candidate({0x00, 0x06, 0x01, 0x10, 0x01, 0x20, 0, 0}), 16);
  EXPECT_EQ(score_object_map_candidate({0x00, 0x06, 0x01, 0x10, 0x01, 0x00, 0, 0}), 12);
  EXPECT_EQ(score_object_map_candidate({0x00, 0x04, 0x01, 0x41, 0, 0}), -10);
}

}  // namespace
}  // namespace dwg
