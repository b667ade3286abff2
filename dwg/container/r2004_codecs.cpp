/*
 * Provides the decoding steps of R2004 containers: XOR unmasking of the file header and of
 * data-page headers, and an LZ77 decompressor. Lz77Decoder writes into a window of a caller's
 * buffer, never reading past `count` input bytes nor writing at or past `end`; each public
 * decompress function builds one decoder and runs it once. r2004_output_bound caps how far a
 * declared size is trusted.
 */
#include "dwg/container/r2004_codecs.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "dwg/bits/debug_log.h"
#include "dwg/container/file_bytes.h"

namespace dwg {

namespace {

constexpr std::uint32_t kPageHeaderMask = 0x4164536B;
constexpr std::size_t kPageHeaderSize = kDataPageHeaderSize;
// This opcode lies in the long-match range, so run() tests for it before decoding a match.
constexpr std::uint8_t kEndOfStream = 0x11;

// One decompression of a stream into the window [pos, end) of a buffer.
class Lz77Decoder {
 public:
  // Bytes of `dest` below `start` are already there and can be referenced by matches.
  Lz77Decoder(const std::uint8_t* src, std::size_t count, std::uint8_t* dest, std::size_t end,
              std::size_t start)
      : src_(src), count_(count), dest_(dest), end_(end), pos_(start) {}

  // Returns the final output position.
  std::size_t run() {
    // A literal run may open the stream; after each match come either its trailing literals or a
    // new opcode, which may itself open a literal run.
    std::uint8_t op = next();
    if (starts_literal_run(op)) op = copy_literal_run(literal_run_length(op));
    while (input_left() && pos_ < end_) {
      if (op == kEndOfStream) break;
      const Match match = decode_match(op);
      copy_match(match);
      if (match.trailing != 0) {
        op = copy_literal_run(match.trailing);
      } else {
        op = next();
        if (starts_literal_run(op)) op = copy_literal_run(literal_run_length(op));
      }
    }
    return pos_;
  }

  // Copies up to n literal bytes, stopping at the end of the input or the
  // output, then returns the next input byte.
  std::uint8_t copy_literal_run(std::size_t n) {
    // Input that ends early only shortens the run; next() then yields 0 and the loop in run()
    // stops.
    const std::size_t fit = std::min({n, count_ - in_, end_ - pos_});
    std::memcpy(dest_ + pos_, src_ + in_, fit);
    in_ += fit;
    pos_ += fit;
    return next();
  }

 private:
  struct Match {
    std::int64_t length = 0;
    std::size_t distance = 0;
    std::size_t trailing = 0;
  };

  static bool starts_literal_run(std::uint8_t op) { return (op >> 4) == 0; }

  bool input_left() const { return in_ < count_; }
  std::uint8_t next() { return input_left() ? src_[in_++] : 0; }

  // Zero bytes add 255 each up to the first non-zero byte, which is added too.
  std::size_t extension(std::size_t base) {
    // With base 15, the bytes 00 00 05 give 15 + 255 + 255 + 5 = 530.
    std::size_t total = base;
    while (input_left()) {
      const std::uint8_t b = src_[in_++];
      if (b != 0) return total + b;
      total += 255;
    }
    return total;
  }

  std::size_t literal_run_length(std::uint8_t op) {
    const std::size_t low = op & 0x0F;
    // Opcode 0x05 gives 8 literals; opcode 0x00 followed by 0x02 gives 15 + 2 + 3 = 20.
    return (low == 0 ? extension(15) : low) + 3;
  }

  Match decode_match(std::uint8_t op) {
    Match m;
    // With op 0x12, e 0x04 and h 0x01: length 2 + 2 = 4, distance (1 | 64) + 0x4000 = 0x4041, no
    // trailing literals; bit 3 of op adds 0x8000 before the offset.
    if (op >= 0x10 && op <= 0x1F) {
      const std::size_t low = op & 7;
      m.length = static_cast<std::int64_t>((low == 0 ? extension(7) : low) + 2);
      const std::size_t e = next();
      const std::size_t h = next();
      m.distance = ((e >> 2) | (h << 6) | (static_cast<std::size_t>(op & 8) << 11)) + 0x4000;
      m.trailing = e & 3;
    } else if (op >= 0x20 && op <= 0x3F) {
      const std::size_t low = op & 0x1F;
      m.length = static_cast<std::int64_t>((low == 0 ? extension(31) : low) + 2);
      const std::size_t e = next();
      const std::size_t h = next();
      m.distance = ((e >> 2) | (h << 6)) + 1;
      m.trailing = e & 3;
    } else {
      // With op 0x45 and h 0x01: length 3, distance (1 | 4) + 1 = 6, one trailing literal; an
      // opcode below 0x10 here gives length -1, which copy_match skips, hence the signed length.
      m.length = static_cast<std::int64_t>(op >> 4) - 1;
      const std::size_t h = next();
      m.distance = (((op >> 2) & 3u) | (h << 2)) + 1;
      m.trailing = op & 3;
    }
    return m;
  }

  // An overlapping copy repeats its pattern: copied in pieces of at most
  // the distance, each from bytes already written. A reference before the
  // start of the buffer writes zeros.
  void copy_match(const Match& m) {
    if (m.length <= 0) return;
    const std::size_t length = static_cast<std::size_t>(m.length);
    // The match is cut at the end of the window.
    const std::size_t stop = end_ - pos_ < length ? end_ : pos_ + length;
    if (m.distance > pos_) {
      std::memset(dest_ + pos_, 0, stop - pos_);
      pos_ = stop;
      return;
    }
    // A distance of 1 repeats the last byte written.
    if (m.distance == 1) {
      std::memset(dest_ + pos_, dest_[pos_ - 1], stop - pos_);
      pos_ = stop;
      return;
    }
    while (pos_ < stop) {
      // Pieces no longer than the distance keep each memcpy's source from overlapping its
      // destination: distance 3 and length 7 copy 3, 3 and 1 bytes.
      const std::size_t piece = std::min(m.distance, stop - pos_);
      std::memcpy(dest_ + pos_, dest_ + pos_ - m.distance, piece);
      pos_ += piece;
    }
  }

  const std::uint8_t* src_;
  std::size_t count_;
  std::size_t in_ = 0;
  std::uint8_t* dest_;
  std::size_t end_;
  std::size_t pos_;
};

}  // namespace

void unmask_r2004_header(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
  if (in == nullptr || out == nullptr) return;
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < length; ++i) {
    // The state advances before the first byte, so byte 0 already uses the first generated value.
    state = state * 214013u + 2531011u;
    out[i] = static_cast<std::uint8_t>(in[i] ^ ((state >> 16) & 0xFF));
  }
}

void unmask_page_header(const std::uint8_t* in, std::uint8_t* out, std::uint32_t file_offset) {
  if (in == nullptr || out == nullptr) return;
  const std::uint32_t mask = kPageHeaderMask ^ file_offset;
  for (std::size_t i = 0; i < kPageHeaderSize; ++i) {
    // Byte i takes byte i % 4 of the mask, lowest first, so every 4-byte word is XORed with it in
    // little-endian order.
    out[i] = static_cast<std::uint8_t>(in[i] ^ (mask >> (8 * (i % 4))));
  }
}

DataPageHeader read_data_page_header(const std::uint8_t* file, std::uint64_t offset) {
  std::uint8_t plain[kPageHeaderSize];
  // The mask uses only the low 32 bits of the offset.
  unmask_page_header(file + offset, plain, static_cast<std::uint32_t>(offset));
  return DataPageHeader{load_u32_le(plain), load_u32_le(plain + 4), load_u32_le(plain + 8),
                        load_u32_le(plain + 12), load_u32_le(plain + 16)};
}

DecompressResult decompress_r2004(const std::uint8_t* src, std::size_t count,
                                  std::size_t expected) {
  DecompressResult result;
  if (src == nullptr || count == 0 || expected == 0) return result;
  // The buffer is zero-filled so that bytes the stream never writes read as zeros.
  result.bytes.assign(expected, 0);
  result.produced = Lz77Decoder(src, count, result.bytes.data(), expected, 0).run();
  debug_log("[decomp] returned actual=%zu\n", result.produced);
  return result;
}

std::size_t decompress_r2004_into(const std::uint8_t* src, std::size_t count, std::uint8_t* dest,
                                  std::size_t end, std::size_t start) {
  if (src == nullptr || dest == nullptr || count == 0 || start >= end) return 0;
  // The decoder returns an absolute position, so `start` is subtracted to count the bytes written.
  const std::size_t produced = Lz77Decoder(src, count, dest, end, start).run() - start;
  debug_log("[decomp] returned actual=%zu\n", produced);
  return produced;
}

std::size_t r2004_output_bound(std::size_t count) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  constexpr std::size_t kSlack = 64;
  // Returns the largest size_t when count * 256 + 64 would overflow; 100 input bytes give 25664.
  if (count > (kMax - kSlack) / 256) return kMax;
  return count * 256 + kSlack;
}

}  // namespace dwg
