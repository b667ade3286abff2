/*
 * Implements the test-side DWG bit writer. Every value goes through write_bit, which opens a
 * zeroed byte at each 8-bit boundary and fills bits from the most significant end, so bytes_ holds
 * ceil(bit_count_ / 8) bytes with the unused low bits zero. Fixed-width writes build on
 * write_bits, and each compressed encoding writes its 2-bit code with write_bb before any payload.
 * The *_code variants write whatever code they are given, so a test can force a longer form than
 * the shortest. append and append_prefix re-read another writer bit by bit, so a nested stream is
 * spliced in without byte alignment.
 */
#include "tests/support/bit_writer.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace testsupport {

namespace {

// Counts significant bytes: 0 gives 0, 0xFF gives 1, 0x100 gives 2, and a value with its top byte
// set gives 8.
unsigned bytes_needed(std::uint64_t value) {
  unsigned count = 0;
  while (value != 0) {
    ++count;
    value >>= 8;
  }
  return count;
}

}  // namespace

void BitWriter::write_bit(bool bit) {
  if (bit_count_ % 8 == 0) bytes_.push_back(0);
  // The first bit of each byte lands on 0x80. For example, bit_count_ 9 sets 0x40 of the second
  // byte.
  if (bit) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (bit_count_ % 8));
  ++bit_count_;
}

void BitWriter::write_bits(std::uint64_t value, unsigned count) {
  // Highest bit first: write_bits(5, 3) writes 1, 0, 1.
  for (unsigned i = count; i > 0; --i) write_bit(((value >> (i - 1)) & 1u) != 0);
}

void BitWriter::align_to_byte() {
  while (bit_count_ % 8 != 0) write_bit(false);
}

void BitWriter::write_le(std::uint64_t value, unsigned count) {
  // Low byte first, each byte still written MSB first: write_le(0x1234, 2) gives 0x34 then 0x12.
  for (unsigned i = 0; i < count; ++i) write_rc(static_cast<std::uint8_t>(value >> (8 * i)));
}

void BitWriter::write_rs(std::uint16_t value) {
  write_le(value, 2);
}
void BitWriter::write_rl(std::uint32_t value) {
  write_le(value, 4);
}
void BitWriter::write_rd(double value) {
  // The raw IEEE 754 bits, written as 8 little-endian bytes.
  write_le(std::bit_cast<std::uint64_t>(value), 8);
}

void BitWriter::write_bs(std::uint16_t value) {
  // Code 2 stands for 0 and code 3 for 256, with no payload. Code 1 carries one byte for 1 to 255,
  // and code 0 a full RS for the rest; 300 gives code 0, then 0x2C 0x01.
  if (value == 0) return write_bs_code(2, value);
  if (value == 256) return write_bs_code(3, value);
  write_bs_code(value < 256 ? 1 : 0, value);
}

void BitWriter::write_bs_code(unsigned code, std::uint16_t value) {
  write_bb(code);
  // Codes 2 and 3 write only the two code bits.
  if (code == 0) write_rs(value);
  if (code == 1) write_rc(static_cast<std::uint8_t>(value));
}

void BitWriter::write_bl(std::uint32_t value) {
  // Same choice as write_bs, with an RL payload for code 0.
  if (value == 0) return write_bl_code(2, value);
  if (value == 256) return write_bl_code(3, value);
  write_bl_code(value < 256 ? 1 : 0, value);
}

void BitWriter::write_bl_code(unsigned code, std::uint32_t value) {
  write_bb(code);
  if (code == 0) write_rl(value);
  if (code == 1) write_rc(static_cast<std::uint8_t>(value));
}

void BitWriter::write_bll(std::uint64_t value) {
  // 0 gives count 0, just three zero bits. A value needing 8 bytes throws in write_bll_count.
  write_bll_count(bytes_needed(value), value);
}

void BitWriter::write_bll_count(unsigned count, std::uint64_t value) {
  // The count is three bits, so it can only hold 0 to 7.
  if (count > 7) throw std::invalid_argument("BLL holds at most 7 bytes");
  write_bits(count, 3);
  write_le(value, count);
}

void BitWriter::write_bd(double value) {
  // NaN is written as code 3 and 1.0 as code 1, and +0.0 as code 2; none of these has a payload.
  // -0.0 has its sign bit set, so it falls through to code 0 with 8 bytes.
  if (std::isnan(value)) return write_bd_code(3, value);
  if (value == 1.0) return write_bd_code(1, value);
  if (value == 0.0 && !std::signbit(value)) return write_bd_code(2, value);
  write_bd_code(0, value);
}

void BitWriter::write_bd_code(unsigned code, double value) {
  write_bb(code);
  // Only code 0 carries a payload; forcing code 1, 2 or 3 writes the bits alone.
  if (code == 0) write_rd(value);
}

void BitWriter::write_dd(double value, double default_value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t base = std::bit_cast<std::uint64_t>(default_value);
  // Values are compared as raw bits, so -0.0 against a default of 0.0 is not equal.
  if (bits == base) return write_bb(0);
  // Upper 32 bits equal: code 1 and only the low 4 bytes.
  if ((bits >> 32) == (base >> 32)) {
    write_bb(1);
    return write_le(bits, 4);
  }
  // Upper 16 bits equal: code 2, then bits 32 to 47 as 2 bytes, then the low 4 bytes.
  if ((bits >> 48) == (base >> 48)) {
    write_bb(2);
    write_le(bits >> 32, 2);
    return write_le(bits, 4);
  }
  write_dd_code(3, value);
}

void BitWriter::write_dd_code(unsigned code, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  write_bb(code);
  // Forcing code 0 writes no payload whatever the value is.
  if (code == 1) write_le(bits, 4);
  if (code == 2) {
    write_le(bits >> 32, 2);
    write_le(bits, 4);
  }
  if (code == 3) write_rd(value);
}

void BitWriter::write_2bd(double x, double y) {
  write_bd(x);
  write_bd(y);
}

void BitWriter::write_3bd(double x, double y, double z) {
  write_2bd(x, y);
  write_bd(z);
}

void BitWriter::write_bt(double value) {
  // The flag is 1 for zero, which has no payload; -0.0 compares equal to 0.0 and takes this path
  // too.
  write_b(value == 0.0);
  if (value != 0.0) write_bd(value);
}

void BitWriter::write_be(double x, double y, double z) {
  // The default extrusion (0, 0, 1) costs one bit set to 1; anything else writes 0 and then three
  // BDs.
  const bool is_default = x == 0.0 && y == 0.0 && z == 1.0;
  write_b(is_default);
  if (!is_default) write_3bd(x, y, z);
}

void BitWriter::write_ms(std::uint32_t value) {
  // 15-bit groups, low group first, with bit 15 set while more follow; 0x8000 gives the words
  // 0x8000 then 0x0001. The do loop writes one zero word for 0.
  do {
    std::uint16_t word = value & 0x7FFF;
    value >>= 15;
    if (value != 0) word |= 0x8000;
    write_rs(word);
  } while (value != 0);
}

void BitWriter::write_ot(std::uint16_t value) {
  if (value < 256) return write_ot_code(0, value);
  // Code 1 stores the offset from 0x1F0 in one byte, so 0x1F2 becomes code 1 with byte 0x02.
  // Values 256 to 0x1EF and from 0x2F0 on take code 2 with an RS.
  if (value >= 0x1F0 && value < 0x1F0 + 256) return write_ot_code(1, value);
  write_ot_code(2, value);
}

void BitWriter::write_ot_code(unsigned code, std::uint16_t value) {
  write_bb(code);
  if (code == 0) write_rc(static_cast<std::uint8_t>(value));
  if (code == 1) write_rc(static_cast<std::uint8_t>(value - 0x1F0));
  // A forced code 3 also writes an RS.
  if (code >= 2) write_rs(value);
}

void BitWriter::write_handle(std::uint8_t code, std::uint64_t value) {
  write_handle_bytes(code, bytes_needed(value), value);
}

void BitWriter::write_handle_bytes(std::uint8_t code, unsigned count, std::uint64_t value) {
  if (count > 15 || code > 15) throw std::invalid_argument("handle code or count too large");
  // The code goes in the high nibble and the byte count in the low one. write_handle(5, 0x1234)
  // gives 0x52, then 0x12 0x34; value 0 gives 0x50 alone.
  write_rc(static_cast<std::uint8_t>((code << 4) | count));
  for (unsigned i = count; i > 0; --i) {
    // Big-endian. Counts above 8 are padded with leading zero bytes.
    write_rc(i > 8 ? 0 : static_cast<std::uint8_t>(value >> (8 * (i - 1))));
  }
}

void BitWriter::write_cmc(std::uint8_t version, std::int16_t index, std::uint32_t rgb,
                          std::uint8_t flags, std::string_view color_name,
                          std::string_view book_name) {
  // A negative index is cast to its 16-bit pattern, so -1 is written as 0xFFFF with code 0.
  write_bs(static_cast<std::uint16_t>(index));
  if (version < 3) return;
  write_bl(rgb);
  write_rc(flags);
  // Names follow only for version 3 with flags below 4: bit 0 adds the color name and bit 1 the
  // book name.
  if (version != 3 || flags >= 4) return;
  if (flags & 1) write_tv(color_name);
  if (flags & 2) write_tv(book_name);
}

void BitWriter::write_modular_char(std::uint64_t value) {
  // 300 (0x12C) gives 0xAC, then 0x02.
  while (value >= 0x80) {
    write_rc(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  write_rc(static_cast<std::uint8_t>(value));
}

void BitWriter::write_signed_modular_char(std::int64_t value) {
  const bool negative = value < 0;
  // Negating in uint64_t keeps the most negative int64 value defined.
  std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  // Stops at 0x40 so the sign bit fits in the last byte: -5 gives 0x45, and 100 gives 0xE4, then
  // 0x00.
  while (magnitude >= 0x40) {
    write_rc(static_cast<std::uint8_t>(0x80 | (magnitude & 0x7F)));
    magnitude >>= 7;
  }
  write_rc(static_cast<std::uint8_t>(magnitude | (negative ? 0x40 : 0)));
}

void BitWriter::write_tv(std::string_view bytes) {
  write_bs(static_cast<std::uint16_t>(bytes.size()));
  for (const char c : bytes) write_rc(static_cast<std::uint8_t>(c));
}

void BitWriter::write_tu(const std::vector<std::uint16_t>& units) {
  write_bs(static_cast<std::uint16_t>(units.size()));
  for (const std::uint16_t unit : units) write_rs(unit);
}

void BitWriter::write_tu(std::u16string_view units) {
  write_tu(std::vector<std::uint16_t>(units.begin(), units.end()));
}

void BitWriter::write_string_stream(const BitWriter& stream) {
  // The size field holds at most 30 bits, so streams of 2^30 bits or more are refused.
  const std::uint64_t size = stream.bit_size();
  if (size >= (std::uint64_t{1} << 30)) throw std::invalid_argument("string stream too long");
  append(stream);
  // Order is stream bits, size, then flag. 0x9000 bits gives the words 0x0001 and 0x9000.
  if (size < 0x8000) {
    write_rs(static_cast<std::uint16_t>(size));
  } else {
    write_rs(static_cast<std::uint16_t>(size >> 15));
    write_rs(static_cast<std::uint16_t>((size & 0x7FFF) | 0x8000));
  }
  write_bit(true);
}

void BitWriter::append(const BitWriter& other) {
  append_prefix(other, other.bit_count_);
}

void BitWriter::append_prefix(const BitWriter& other, std::uint64_t bits) {
  // Takes the smaller of bits and the other writer's count, so asking for too many copies
  // everything.
  const std::uint64_t count = bits < other.bit_count_ ? bits : other.bit_count_;
  for (std::uint64_t i = 0; i < count; ++i) {
    write_bit(((other.bytes_[i / 8] >> (7 - i % 8)) & 1u) != 0);
  }
}

}  // namespace testsupport
