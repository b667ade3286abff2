#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

// Writes DWG bit-coded values most significant bit first, so that test
// fixtures are built from values. Each write_* picks the shortest code the
// format allows; the *_code variants force a given 2-bit code.
class BitWriter {
 public:
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::uint64_t bit_size() const { return bit_count_; }

  void write_bit(bool bit);
  // The low `count` bits of `value`, the highest of them first.
  void write_bits(std::uint64_t value, unsigned count);
  void align_to_byte();

  void write_b(bool value) { write_bit(value); }
  void write_bb(unsigned code) { write_bits(code, 2); }
  void write_rc(std::uint8_t value) { write_bits(value, 8); }
  void write_rs(std::uint16_t value);
  void write_rl(std::uint32_t value);
  void write_rd(double value);
  // `count` bytes of `value`, low byte first.
  void write_le(std::uint64_t value, unsigned count);

  void write_bs(std::uint16_t value);
  void write_bs_code(unsigned code, std::uint16_t value);
  void write_bl(std::uint32_t value);
  void write_bl_code(unsigned code, std::uint32_t value);
  void write_bll(std::uint64_t value);
  // A byte count (0..7) and that many bytes of `value`.
  void write_bll_count(unsigned count, std::uint64_t value);
  void write_bd(double value);
  void write_bd_code(unsigned code, double value);
  void write_dd(double value, double default_value);
  void write_dd_code(unsigned code, double value);
  void write_2bd(double x, double y);
  void write_3bd(double x, double y, double z);
  void write_bt(double value);
  void write_be(double x, double y, double z);
  void write_ms(std::uint32_t value);
  void write_ot(std::uint16_t value);
  void write_ot_code(unsigned code, std::uint16_t value);
  // A handle with the fewest value bytes (none for 0).
  void write_handle(std::uint8_t code, std::uint64_t value);
  // A handle with exactly `count` value bytes, big-endian.
  void write_handle_bytes(std::uint8_t code, unsigned count, std::uint64_t value);
  // CMC for a DwgVersion index; names only where the version stores them
  // in the main data (R2004).
  void write_cmc(std::uint8_t version, std::int16_t index, std::uint32_t rgb = 0,
                 std::uint8_t flags = 0, std::string_view color_name = {},
                 std::string_view book_name = {});

  // Byte-wise modular chars of the object map and the R2010+ framing: 7 bits
  // per byte, low group first, bit 7 set on every byte but the last. The
  // signed form keeps 6 bits in its last byte, with 0x40 for negative.
  void write_modular_char(std::uint64_t value);
  void write_signed_modular_char(std::int64_t value);

  // BS length then the bytes.
  void write_tv(std::string_view bytes);
  // BS length then the 16-bit units, low byte first.
  void write_tu(const std::vector<std::uint16_t>& units);
  void write_tu(std::u16string_view units);

  // Ends an R2007+ object's main data with the string stream `stream`: its
  // bits, its size in bits (one word, or the high word then the low word
  // with bit 15 set from 0x8000 bits on) and the presence flag. The handle
  // stream starts right after.
  void write_string_stream(const BitWriter& stream);

  // Appends everything written to `other`, bit for bit.
  void append(const BitWriter& other);
  // Appends the first `bits` bits of `other` (all of them when it has fewer).
  void append_prefix(const BitWriter& other, std::uint64_t bits);

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t bit_count_ = 0;
};

}  // namespace testsupport
