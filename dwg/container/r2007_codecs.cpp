/*
 * Turns the raw bytes of R2007 system and data pages into payloads. deinterleave_rs_blocks gathers
 * the data bytes of interleaved codewords, and decompress_r21 runs R21Decoder over them into a
 * zero-filled buffer whose size the caller bounds. The two decode_r2007_*_page functions chain
 * these steps after sizing the page. Size helpers saturate at the uint64 maximum instead of
 * wrapping, so bounds derived from file fields never shrink by overflow. The rest checks and
 * repairs the classes sentinel at a section's start, and scores how well a buffer parses as an
 * object map of size-prefixed sections holding handle and offset deltas.
 */
#include "dwg/container/r2007_codecs.h"

#include <algorithm>
#include <array>
#include <limits>

#include "dwg/container/object_map.h"

namespace dwg {

namespace {

// Saturation ceiling for every size computed in this file.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kBlock = 32;
// Smallest encoded size given to a system page; it is also the size returned for a zero payload.
constexpr std::uint64_t kMinSystemPage = 1024;
// The longest match, and the fewest bytes that encode it.
constexpr std::uint64_t kLongestMatch = 0xFFFF + 256;
constexpr std::uint64_t kLongestMatchBytes = 5;
// Largest section size accepted in an object map, by both the plausibility check and the scorer.
constexpr std::uint64_t kMaxObjectMapSection = 2040;
// Caps the pairs tallied per section, which also bounds that section's pairs / 8 term at 32.
constexpr int kMaxScoredPairs = 256;

// Compared byte for byte by has_classes_sentinel; has_swapped_classes_sentinel also checks it with
// its two 8-byte halves in exchanged order.
constexpr std::uint8_t kClassesSentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                               0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

// Returns kMax instead of wrapping; b == 0 gives 0 without dividing.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > kMax / b ? kMax : a * b;
}

// kMax - b cannot underflow, so the test is exact for any b.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kMax - b ? kMax : a + b;
}

// Rounds up to a multiple of unit, which must be nonzero. Example: round_up(700, 32) has rest 28
// and adds 4, giving 704.
std::uint64_t round_up(std::uint64_t n, std::uint64_t unit) {
  const std::uint64_t rest = n % unit;
  return rest == 0 ? n : saturating_add(n, unit - rest);
}

// Codewords of 239 data bytes that hold `n` bytes, twice over.
std::uint64_t encoded_size(std::uint64_t codewords) {
  // Codewords take 255 bytes each, rounded up to 32 and raised to at least 1024. Example: 5
  // codewords take 1275 bytes, rounded to 1280, which is above the floor; 1 codeword gives 256,
  // raised to 1024.
  return std::max(round_up(saturating_mul(codewords, kCodewordSize), kBlock), kMinSystemPage);
}

// Source order of the bytes of a literal of 1 to 31 bytes, in output order.
using LiteralOrder = std::array<std::uint8_t, 31>;
// Indexed by literal length: row n lists, for each output position below n, the source index
// copied there. Row 0 serves an empty remainder, and copy_r21_literal peels whole 32-byte blocks
// first, so no index past 31 is ever needed.
constexpr LiteralOrder kLiteralOrder[32] = {
    {},
    {0},
    {1, 0},
    {2, 1, 0},
    {0, 1, 2, 3},
    {4, 0, 1, 2, 3},
    {5, 1, 2, 3, 4, 0},
    {6, 5, 1, 2, 3, 4, 0},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {8, 0, 1, 2, 3, 4, 5, 6, 7},
    {9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {10, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
    {12, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
    {13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {14, 13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {9, 10, 11, 12, 13, 14, 15, 16, 8, 0, 1, 2, 3, 4, 5, 6, 7},
    {17, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {18, 17, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {22, 21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {26, 25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10,
     11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6, 7},
    {24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9,
     10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6, 7},
    {28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9,
     10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
    {29, 28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8,
     9,  10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
    {30, 26, 27, 28, 29, 18, 19, 20, 21, 22, 23, 24, 25, 10, 11, 12,
     13, 14, 15, 16, 17, 2,  3,  4,  5,  6,  7,  8,  9,  1,  0},
};

// 32 bytes as four 8-byte groups in reverse order.
void copy_block(std::uint8_t*& cursor, const std::uint8_t* source) {
  // Source bytes 24 to 31 are written first and bytes 0 to 7 last, each group keeping its own
  // order; cursor ends 32 bytes further on.
  for (int group = 3; group >= 0; --group) {
    cursor = std::copy(source + 8 * group, source + 8 * group + 8, cursor);
  }
}

// One back-reference decoded from an opcode and its operand bytes.
struct R21Match {
  std::uint64_t length = 0;
  std::uint64_t offset = 0;
  std::uint8_t last = 0;  // its low three bits: the next literal's length
};

// One decompression into a buffer of exactly the output size.
class R21Decoder {
 public:
  // Keeps pointers and a reference only, so source and out must outlive run(); out's size fixes
  // how many bytes can be written.
  R21Decoder(const std::uint8_t* source, std::uint64_t length, ByteVector& out)
      : src_(source), length_(length), out_(out) {}

  // Alternates a literal run with a chain of matches until source or output runs out. When the
  // first opcode's high nibble is 2 and at least four bytes exist, bytes 1 and 2 are skipped and
  // the low three bits of byte 3 give the first literal's length instead of the opcode.
  void run() {
    // length_ is at least 1 here, as decompress_r21 rejects empty input.
    std::uint8_t op = src_[0];
    pos_ = 1;
    std::uint64_t pending = 0;
    if ((op >> 4) == 2 && length_ > 3) {
      pos_ = 4;
      pending = src_[3] & 7;
    }
    while (pos_ < length_ && !full()) {
      // A nonzero pending count left by the previous match takes the place of the opcode's length.
      if (!copy_literal(pending != 0 ? pending : literal_length(op))) return;
      if (pos_ >= length_ || full()) return;
      std::uint8_t code = src_[pos_++];
      for (;;) {
        const R21Match match = decode_match(code);
        copy_match(match);
        if (full()) return;
        // The low bits of the match's last operand byte give the length of a short literal that
        // follows at once.
        pending = match.last & 7;
        if (pending != 0) break;
        if (pos_ >= length_) return;
        const std::uint8_t next = src_[pos_++];
        // A byte with high nibble 0 is a new literal-length opcode, handled by the outer loop.
        if ((next >> 4) == 0) {
          op = next;
          break;
        }
        // A high nibble of 0xF keeps only the low nibble, which decode_match then reads in its
        // 0x00 to 0x0F form; other bytes are match opcodes as they stand.
        code = (next >> 4) == 0xF ? next & 0x0F : next;
      }
    }
  }

  std::uint64_t written() const { return written_; }

 private:
  bool full() const { return written_ >= out_.size(); }
  std::uint64_t source_left() const { return length_ - pos_; }
  std::uint64_t room() const { return out_.size() - written_; }
  std::uint8_t next_or_zero() { return pos_ < length_ ? src_[pos_++] : 0; }

  // Any op but 15, or 15 at the end of the source, gives op + 8. Otherwise one more byte gives 23
  // plus it, and when that byte is 0xFF little-endian 16-bit words are added until one is not
  // 0xFFFF. Example: 15, then 0xFF, then 0x10 0x00 gives 23 + 255 + 16 = 294.
  std::uint64_t literal_length(std::uint8_t op) {
    if (op != 15 || pos_ >= length_) return op + 8u;
    const std::uint8_t first = src_[pos_++];
    std::uint64_t total = 23u + first;
    if (first != 0xFF) return total;
    // With fewer than two bytes left the loop stops and the total is what has been summed so far.
    while (source_left() >= 2) {
      const std::uint64_t word = src_[pos_] | (src_[pos_ + 1] << 8);
      pos_ += 2;
      total += word;
      if (word != 0xFFFF) break;
    }
    return total;
  }

  // False when the literal did not fit: the rest of it is skipped and
  // decoding ends.
  bool copy_literal(std::uint64_t count) {
    std::uint8_t* cursor = out_.data() + written_;
    // Whole 32-byte blocks go through copy_block's reversed-group order while source and room both
    // allow.
    while (count >= kBlock && source_left() >= kBlock && room() >= kBlock) {
      copy_block(cursor, src_ + pos_);
      pos_ += kBlock;
      written_ += kBlock;
      count -= kBlock;
    }
    // A remainder under 32 bytes uses the per-length order table and is copied only when it fits
    // entirely on both sides.
    if (count != 0 && count < kBlock && source_left() >= count && room() >= count) {
      copy_r21_literal(cursor, src_ + pos_, static_cast<std::size_t>(count));
      pos_ += count;
      written_ += count;
      count = 0;
    }
    if (count == 0) return true;
    // The skip is capped at the source end, so pos_ never passes length_.
    pos_ += std::min(count, source_left());
    return false;
  }

  // The opcode range picks the form: 0x00 to 0x0F gives length 19 plus five bits; 0x10 to 0x1F
  // gives length 3 to 18; 0x20 to 0x27 takes three operand bytes; 0x28 to 0x2F takes four with
  // lengths from 256; 0x30 and above takes one byte with length op >> 4. Operand bytes past the
  // source read as zero. Example: 0x12, 0x05, 0x08 gives length 5 and offset (1 << 8 | 5) + 1 =
  // 262.
  R21Match decode_match(std::uint8_t op) {
    R21Match m;
    if (op <= 0x0F) {
      const std::uint8_t b1 = next_or_zero(), b2 = next_or_zero();
      m.length = ((((b2 >> 3) & 0x10) | (op & 0x0F)) + 19u);
      m.offset = ((((b2 & 0x78) << 5) | b1) + 1u);
      m.last = b2;
    } else if (op <= 0x1F) {
      const std::uint8_t b1 = next_or_zero(), b2 = next_or_zero();
      m.length = (op & 0x0F) + 3u;
      m.offset = ((((b2 >> 3) << 8) | b1) + 1u);
      m.last = b2;
    } else if (op <= 0x2F && (op & 8) == 0) {
      const std::uint8_t b1 = next_or_zero(), b2 = next_or_zero(), b3 = next_or_zero();
      m.length = (b3 & 0xF8) | (op & 7);
      m.offset = (b2 << 8) | b1;
      m.last = b3;
    } else if (op <= 0x2F) {
      const std::uint8_t b1 = next_or_zero(), b2 = next_or_zero();
      const std::uint8_t b3 = next_or_zero(), b4 = next_or_zero();
      m.length = ((((b4 & 0xF8) << 8) | (b3 << 3) | (op & 7)) + 256u);
      m.offset = (((b2 << 8) | b1) + 1u);
      m.last = b4;
    } else {
      const std::uint8_t b1 = next_or_zero();
      m.length = op >> 4;
      m.offset = ((((b1 >> 3) << 4) | (op & 0x0F)) + 1u);
      m.last = b1;
    }
    return m;
  }

  // Byte by byte: the match may overlap the bytes it writes. An offset
  // before the output's start writes zeros, which the buffer already holds.
  void copy_match(const R21Match& m) {
    // Clipped to the room left, so the output never grows past its size.
    const std::uint64_t count = std::min(m.length, room());
    std::uint8_t* out = out_.data();
    // An offset of 0 is handled the same way as one reaching before the start.
    if (m.offset == 0 || m.offset > written_) {
      written_ += count;
      return;
    }
    // Copying forward one byte at a time lets an offset smaller than the length repeat recent
    // bytes: offset 1 with length 4 writes the previous byte four times.
    for (std::uint64_t i = 0; i < count; ++i, ++written_) out[written_] = out[written_ - m.offset];
  }

  const std::uint8_t* src_;
  std::uint64_t length_;
  ByteVector& out_;
  std::uint64_t pos_ = 0;
  std::uint64_t written_ = 0;
};

// Big-endian 16-bit read; the caller ensures at + 1 is in range.
std::uint16_t read_u16_be(const ByteVector& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// What the pairs of one object-map section count for its score.
struct SectionTally {
  std::int64_t pairs = 0;
  std::int64_t plausible = 0;
  std::int64_t repeats = 0;
  std::int64_t big_handle_steps = 0;
  std::int64_t big_jumps = 0;
  std::int64_t negatives = 0;

  // Plausible running offsets weigh most, while repeated offsets, huge handle steps, large offset
  // jumps and negative sums cost points. Example: 16 pairs, all plausible with no penalties, score
  // 16 / 8 + 8 * 16 = 130.
  std::int64_t score() const {
    return pairs / 8 + 8 * plausible - 4 * repeats - 12 * big_handle_steps - 8 * big_jumps -
           10 * negatives;
  }
};

// Reads alternating unsigned handle deltas and signed offset deltas between pos and end, keeping
// the running sum of the offsets. It stops at the pair cap, when a read consumes nothing, or when
// the handle read reaches end so that no offset can follow.
SectionTally tally_section(const ByteVector& bytes, std::size_t pos, std::size_t end) {
  constexpr std::int64_t kPlausibleOffset = 500000000;
  constexpr std::uint32_t kBigHandleStep = 1000000;
  constexpr std::int64_t kBigJump = 2000000;
  SectionTally tally;
  std::int64_t sum = 0;
  bool have_previous = false;
  std::int64_t previous = 0;
  const std::uint8_t* data = bytes.data();
  while (pos < end && tally.pairs < kMaxScoredPairs) {
    const std::size_t before_handle = pos;
    const std::uint32_t handle_delta = read_modular_char(data, end, pos);
    if (pos == before_handle || pos >= end) break;
    const std::size_t before_offset = pos;
    const std::int64_t offset_delta = read_signed_modular_char(data, end, pos);
    if (pos == before_offset || pos > end) break;
    ++tally.pairs;
    // Summing through unsigned arithmetic makes overflow wrap instead of being undefined.
    sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(sum) +
                                    static_cast<std::uint64_t>(offset_delta));
    if (sum < 0) {
      ++tally.negatives;
    } else if (sum < kPlausibleOffset) {
      ++tally.plausible;
      // Only successive plausible sums are compared; negative and oversized sums between them are
      // passed over.
      if (have_previous && previous == sum) ++tally.repeats;
      have_previous = true;
      previous = sum;
    }
    if (handle_delta > kBigHandleStep) ++tally.big_handle_steps;
    if (offset_delta > kBigJump || offset_delta < -kBigJump) ++tally.big_jumps;
  }
  return tally;
}

}  // namespace

// Takes up to per_word bytes from each of the first used codewords, stepping through the input by
// the codeword count, so the output is codeword 0's bytes, then codeword 1's, and so on. Example:
// with 3 codewords, codeword 1 gathers bytes 1, 4, 7 and onward. The break before the next step
// keeps at from overflowing.
ByteVector deinterleave_rs_blocks(const std::uint8_t* data, std::uint64_t length,
                                  std::uint64_t codewords, std::uint64_t data_bytes) {
  if (data == nullptr || codewords == 0 || data_bytes == 0) return {};
  // A codeword beyond the length gathers nothing.
  const std::uint64_t used = std::min(codewords, length);
  // A codeword holds at most 255 bytes, so data_bytes is capped there.
  const std::uint64_t per_word = std::min(data_bytes, kCodewordSize);
  ByteVector out;
  // The reserve is capped by the input length, since no input byte is gathered twice.
  out.reserve(static_cast<std::size_t>(std::min(used * per_word, length)));
  for (std::uint64_t i = 0; i < used; ++i) {
    std::uint64_t at = i;
    for (std::uint64_t j = 0; j < per_word && at < length; ++j, at += codewords) {
      out.push_back(data[at]);
      if (codewords > length - at) break;
    }
  }
  return out;
}

// Two copies of the payload, in whole 239-byte codewords. Example: n = 1000 needs (2000 + 238) /
// 239 = 9 codewords, which is 2295 bytes, rounded up to 2304.
std::uint64_t rs_block_size(std::uint64_t n) {
  if (n == 0) return kMinSystemPage;
  const std::uint64_t codewords = saturating_add(saturating_mul(n, 2), 238) / kSystemCodewordData;
  return encoded_size(codewords);
}

// Each compressed byte is charged the expansion of a longest match over its five encoding bytes,
// plus one longest match for the tail: per_byte is 65791 / 5 + 1 = 13159.
std::uint64_t r21_output_bound(std::uint64_t count) {
  const std::uint64_t per_byte = kLongestMatch / kLongestMatchBytes + 1;
  return saturating_add(saturating_mul(count, per_byte), kLongestMatch);
}

ByteVector decompress_r21(const std::uint8_t* source, std::uint64_t length,
                          std::uint64_t output_size) {
  if (source == nullptr || length == 0 || output_size == 0) return {};
  ByteVector out(static_cast<std::size_t>(output_size), 0);
  // The decoder's written count is not used; the result is always output_size bytes.
  R21Decoder(source, length, out).run();
  return out;
}

// Any count works: whole blocks first, then the remainder's row of kLiteralOrder, so a 40-byte
// literal is one reversed block followed by row 8.
void copy_r21_literal(std::uint8_t*& cursor, const std::uint8_t* source, std::size_t count) {
  while (count >= kBlock) {
    copy_block(cursor, source);
    source += kBlock;
    count -= kBlock;
  }
  const LiteralOrder& order = kLiteralOrder[count];
  for (std::size_t i = 0; i < count; ++i) *cursor++ = source[order[i]];
}

// The span read is the larger of rs_block_size(decompressed) and, with a nonzero correction
// factor, compressed rounded up to 8 times that factor in 239-byte codewords, all limited to the
// bytes available. Example: compressed 100 with factor 3 gives 104 * 3 = 312, so (312 + 238) / 239
// = 2 codewords, and the span is at least 512 bytes.
ByteVector decode_r2007_system_page(const std::uint8_t* data, std::uint64_t available,
                                    std::uint64_t compressed, std::uint64_t decompressed,
                                    std::uint64_t correction) {
  if (data == nullptr || compressed == 0 || decompressed == 0) return {};
  std::uint64_t limit = rs_block_size(decompressed);
  std::uint64_t codewords_by_factor = 0;
  if (correction != 0) {
    const std::uint64_t blocks = saturating_mul(round_up(compressed, 8), correction);
    codewords_by_factor = saturating_add(blocks, 238) / kSystemCodewordData;
    limit = std::max(limit, round_up(saturating_mul(codewords_by_factor, kCodewordSize), kBlock));
  }
  const std::uint64_t taken = std::min(available, limit);
  if (taken == 0) return {};
  // Without a factor, a span under 255 bytes gives zero codewords and so an empty result.
  std::uint64_t codewords = taken / kCodewordSize;
  if (correction != 0) {
    const std::uint64_t wanted = std::max<std::uint64_t>(codewords_by_factor, 1);
    // The factor's codeword count is used when it fits in the span; otherwise the span's own
    // count, at least one.
    codewords = wanted <= taken / kCodewordSize ? wanted : std::max<std::uint64_t>(codewords, 1);
  }
  const ByteVector plain = deinterleave_rs_blocks(data, taken, codewords, kSystemCodewordData);
  // Too few data bytes to hold the compressed stream rejects the page.
  if (plain.size() < compressed) return {};
  // The output is bounded by what the compressed bytes can expand to, whatever size the page
  // declares.
  const std::uint64_t size = std::min(decompressed, r21_output_bound(compressed));
  return decompress_r21(plain.data(), compressed, size);
}

ByteVector decode_r2007_data_page(const std::uint8_t* data, std::uint64_t available,
                                  std::uint64_t compressed, std::uint64_t decompressed,
                                  std::uint64_t encoding, bool raw, std::uint64_t start) {
  if (data == nullptr || available == 0 || compressed == 0 || decompressed == 0) return {};
  const std::uint64_t codewords = available / kCodewordSize;
  ByteVector page;
  // Encoding 4 deinterleaves 251-byte codewords. With raw it instead keeps the first codewords *
  // 251 bytes in file order. Any other encoding, or fewer than 255 bytes, takes the bytes as they
  // lie.
  if (codewords != 0 && encoding == 4 && !raw) {
    page = deinterleave_rs_blocks(data, available, codewords, kDataCodewordData);
  } else if (codewords != 0 && encoding == 4) {
    page.assign(data, data + std::min(available, codewords * kDataCodewordData));
  } else {
    page.assign(data, data + available);
  }
  // A page shorter than its compressed size, or a start at or past it, gives nothing.
  if (page.size() < compressed || start >= compressed) return {};
  const std::uint64_t output = r2007_data_page_output(compressed, decompressed, start);
  // Only a compressed size below the decompressed one means the bytes are compressed; otherwise
  // they are copied as stored.
  if (compressed < decompressed) {
    return decompress_r21(page.data() + start, compressed - start, output);
  }
  // page.size() >= compressed >= decompressed here, so start plus output stays inside the page.
  const auto from = page.begin() + static_cast<std::ptrdiff_t>(start);
  return ByteVector(from, from + static_cast<std::ptrdiff_t>(output));
}

// Example: compressed 4000 and decompressed 3000 is a stored page, so start 100 gives 2900 and
// start 3500 gives 0.
std::uint64_t r2007_data_page_output(std::uint64_t compressed, std::uint64_t decompressed,
                                     std::uint64_t start) {
  if (start >= compressed) return 0;
  if (compressed < decompressed) {
    return std::min(decompressed, r21_output_bound(compressed - start));
  }
  return start < decompressed ? decompressed - start : 0;
}

bool has_classes_sentinel(const ByteVector& bytes) {
  return bytes.size() >= 16 && std::equal(kClassesSentinel, kClassesSentinel + 16, bytes.begin());
}

bool has_swapped_classes_sentinel(const ByteVector& bytes) {
  return bytes.size() >= 16 &&
         std::equal(kClassesSentinel + 8, kClassesSentinel + 16, bytes.begin()) &&
         std::equal(kClassesSentinel, kClassesSentinel + 8, bytes.begin() + 8);
}

void repair_swapped_sentinel(ByteVector& bytes) {
  if (!has_swapped_classes_sentinel(bytes)) return;
  // Exchanging the halves in place gives the layout has_classes_sentinel accepts; any other buffer
  // is left as it is.
  std::swap_ranges(bytes.begin(), bytes.begin() + 8, bytes.begin() + 8);
}

// Only the first big-endian size is checked; 0, or anything above 2040, fails.
bool is_plausible_object_map(const ByteVector& bytes) {
  if (bytes.size() < 2) return false;
  const std::uint16_t size = read_u16_be(bytes, 0);
  return size >= 1 && size <= kMaxObjectMapSection;
}

// Sections are laid out as a big-endian size that counts its own two bytes, then the section's
// bytes, then two more bytes before the next size. The walk stops at a size that is out of range
// or runs past the buffer, a section with no room for pairs, one that yields no pair, or fewer
// than four bytes after the section. The total may be negative.
std::int64_t score_object_map_candidate(const ByteVector& bytes) {
  if (bytes.size() < 2) return 0;
  std::int64_t total = 0;
  std::int64_t pairs = 0;
  std::size_t pos = 0;
  while (pos + 2 <= bytes.size()) {
    const std::size_t size = read_u16_be(bytes, pos);
    if (size == 0 || size > kMaxObjectMapSection || size > bytes.size() - pos) break;
    const std::size_t end = pos + size;
    if (pos + 2 >= end) break;
    const SectionTally tally = tally_section(bytes, pos + 2, end);
    if (tally.pairs == 0) break;
    total += tally.score();
    pairs += tally.pairs;
    pos = end + 2;
    if (end + 4 > bytes.size()) break;
  }
  return pairs == 0 ? -1 : total;
}

}  // namespace dwg
