#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "dwg/bits/cmc_color.h"
#include "dwg/bits/code_page.h"
#include "dwg/bits/handle_ref.h"

namespace dwg {

// Format version index, defined with the container (dwg/bits/dwg_version.h).
enum class DwgVersion : std::uint8_t;

struct Vec2d {
  double x = 0.0;
  double y = 0.0;
};

struct Vec3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Longest TV or TU string accepted, in characters.
inline constexpr std::uint32_t kMaxStringLength = 32768;

// Reads DWG bit-coded values from one byte buffer, most significant bit
// first. A read that does not fit sets a sticky error flag and yields zero;
// nothing is ever read outside the buffer.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::uint64_t size)
      : BitReader(data, size, current_code_page()) {}
  // With the code page for 8-bit text given, not looked up for the thread.
  BitReader(const std::uint8_t* data, std::uint64_t size, std::uint16_t code_page)
      : data_(data),
        size_(data == nullptr ? 0 : (size > kMaxBytes ? kMaxBytes : size)),
        code_page_(code_page),
        end_(size_ * 8) {}

  const std::uint8_t* data() const { return data_; }
  std::uint64_t size() const { return size_; }
  std::uint16_t code_page() const { return code_page_; }

  bool has_error() const { return error_; }
  std::uint64_t position() const { return bit_pos_; }
  std::uint64_t limit() const { return bit_limit_; }
  std::uint64_t remaining_bits() const { return bit_pos_ < end_ ? end_ - bit_pos_ : 0; }

  // Ends the readable bits at `bit` (0 removes the limit).
  void set_limit(std::uint64_t bit) {
    bit_limit_ = bit;
    end_ = (bit == 0 || bit > size_ * 8) ? size_ * 8 : bit;
  }
  // A target beyond the end sets the error flag and keeps the position.
  void seek(std::uint64_t bit) {
    if (bit > end_) {
      error_ = true;
      return;
    }
    bit_pos_ = bit;
  }
  void align_to_byte() {
    if (!error_) bit_pos_ = (bit_pos_ + 7) & ~std::uint64_t{7};
  }

  // Primitive reads.
  std::uint8_t read_bit() {
    if (!take(1)) return 0;
    const std::uint64_t p = bit_pos_++;
    return (data_[p >> 3] >> (7 - (p & 7))) & 1u;
  }
  bool read_b() { return read_bit() != 0; }
  // Up to 8 bits, the first read most significant (BB is read_bits(2)).
  std::uint8_t read_bits(unsigned count) {
    if (count > 8 || !take(count)) {
      error_ = true;
      return 0;
    }
    const std::uint8_t value = bits_at(data_, bit_pos_, count);
    bit_pos_ += count;
    return value;
  }
  std::uint8_t read_rc() { return take(8) ? static_cast<std::uint8_t>(take_le(1)) : 0; }
  std::uint16_t read_rs() { return take(16) ? static_cast<std::uint16_t>(take_le_words(2)) : 0; }
  std::uint32_t read_rl() { return take(32) ? static_cast<std::uint32_t>(take_le_words(4)) : 0; }
  double read_rd() { return take(64) ? std::bit_cast<double>(take_le_words(8)) : 0.0; }

  // Bit-coded reads.
  std::uint16_t read_bs() { return static_cast<std::uint16_t>(read_coded_integer(16)); }
  std::uint32_t read_bl() { return read_coded_integer(32); }
  std::uint64_t read_bll() {
    const unsigned count = read_bits(3);
    if (count == 0 || !take(count * 8u)) return 0;
    return take_le(count);
  }
  double read_bd() {
    switch (read_bits(2)) {
      case 0:
        return read_rd();
      case 1:
        return 1.0;
      case 2:
        return 0.0;
      default:
        return std::bit_cast<double>(std::uint64_t{0x7FF8000000000000});
    }
  }
  // Bit double with a default: the default's bytes are patched or replaced.
  double read_dd(double default_value) {
    if (error_) return default_value;
    const unsigned code = read_bits(2);
    if (code == 0) return default_value;
    if (code == 3) {
      const double value = read_rd();
      return error_ ? default_value : value;
    }
    const unsigned patched = code == 1 ? 32 : 48;
    if (!take(patched)) return default_value;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(default_value);
    if (code == 2) {
      // Two bytes for bits 32 to 47, then four for the low bits.
      const std::uint64_t six = take_le_words(6);
      return std::bit_cast<double>((bits & ~std::uint64_t{0xFFFFFFFFFFFF}) |
                                   ((six & 0xFFFF) << 32) | (six >> 16));
    }
    bits = (bits & ~std::uint64_t{0xFFFFFFFF}) | take_le_words(4);
    return std::bit_cast<double>(bits);
  }
  Vec2d read_2bd() {
    Vec2d v;
    v.x = read_bd();
    v.y = read_bd();
    return error_ ? Vec2d{} : v;
  }
  Vec3d read_3bd() {
    Vec3d v;
    v.x = read_bd();
    v.y = read_bd();
    v.z = read_bd();
    return error_ ? Vec3d{} : v;
  }
  // Thickness: a set bit means 0.0.
  double read_bt() { return read_b() ? 0.0 : read_bd(); }
  // Extrusion: a set bit means (0, 0, 1).
  Vec3d read_be() {
    if (read_b()) return Vec3d{0.0, 0.0, 1.0};
    return read_3bd();
  }
  // Modular short: 15-bit words, low word first, bit 15 continues.
  std::uint32_t read_ms();
  std::uint16_t read_ot() {
    switch (read_bits(2)) {
      case 0:
        return read_rc();
      case 1: {
        const std::uint16_t low = read_rc();
        return error_ ? 0 : static_cast<std::uint16_t>(low + 0x1F0);
      }
      default:
        return read_rs();
    }
  }
  HandleRef read_handle() {
    HandleRef ref;
    if (!take(8)) return ref;
    const std::uint8_t head = static_cast<std::uint8_t>(take_le(1));
    ref.code = head >> 4;
    const unsigned count = head & 0x0Fu;
    if (!take(count * 8u)) return ref;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) value = (value << 8) | take_le(1);
    ref.value = value;
    return ref;
  }
  // Colour index; from R2004 on also the true colour and a flag byte.
  CmcColor read_cmc(DwgVersion version);

  // Text.
  std::string read_text();
  std::string read_tv();
  std::string read_tu();

  // R2007+ string stream of the object whose main data ends at bit `end_bit`.
  void locate_string_stream(std::uint32_t end_bit);
  // Uses a string stream found elsewhere (the object's framing).
  void set_string_stream(const std::uint8_t* data, std::uint64_t size, std::uint64_t bit_pos) {
    string_data_ = data;
    string_size_ = data == nullptr ? 0 : (size > kMaxBytes ? kMaxBytes : size);
    string_bit_pos_ = bit_pos;
    has_string_stream_ = data != nullptr;
  }
  void set_r2007_text(bool on) { r2007_text_ = on; }
  bool has_string_stream() const { return has_string_stream_; }
  bool r2007_text() const { return r2007_text_; }
  std::uint64_t string_bit_pos() const { return string_bit_pos_; }
  std::uint16_t read_unit16();
  std::uint16_t read_str_bs();
  std::uint8_t read_str_rc();

 private:
  static constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max() / 16;

  // BS and BL: code 0 the full 16 or 32 bits, 1 one byte, 2 zero, 3 256.
  std::uint32_t read_coded_integer(unsigned full_bits) {
    switch (read_bits(2)) {
      case 0:
        return full_bits == 16 ? read_rs() : read_rl();
      case 1:
        return read_rc();
      case 2:
        return 0;
      default:
        return 256;
    }
  }

  // `count` (at most 8) bits at bit `pos` of `bytes`, the first most
  // significant; the caller has checked that they fit.
  static std::uint8_t bits_at(const std::uint8_t* bytes, std::uint64_t pos, unsigned count) {
    if (count == 0) return 0;
    const unsigned shift = static_cast<unsigned>(pos & 7);
    unsigned word = static_cast<unsigned>(bytes[pos >> 3]) << 8;
    if (shift + count > 8) word |= bytes[(pos >> 3) + 1];
    return static_cast<std::uint8_t>((word >> (16 - shift - count)) & ((1u << count) - 1));
  }
  // The byte at bit `pos` of `bytes`; the caller has checked that 8 bits fit.
  static std::uint8_t byte_at(const std::uint8_t* bytes, std::uint64_t pos) {
    const std::uint64_t index = pos >> 3;
    const unsigned shift = static_cast<unsigned>(pos & 7);
    if (shift == 0) return bytes[index];
    return static_cast<std::uint8_t>((bytes[index] << shift) | (bytes[index + 1] >> (8 - shift)));
  }
  // True when `bits` more bits can be read; otherwise sets the error flag.
  bool take(std::uint64_t bits) {
    if (error_ || bit_pos_ > end_ || end_ - bit_pos_ < bits) {
      error_ = true;
      return false;
    }
    return true;
  }
  // `count` bytes little-endian at the position, after a successful take:
  // off a byte boundary each byte joins two, every one loaded once.
  std::uint64_t take_le(unsigned count) {
    const std::uint8_t* bytes = data_ + (bit_pos_ >> 3);
    const unsigned shift = static_cast<unsigned>(bit_pos_ & 7);
    bit_pos_ += 8u * count;
    std::uint64_t value = 0;
    if (shift == 0) {
      for (unsigned i = 0; i < count; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
      return value;
    }
    unsigned high = bytes[0];
    for (unsigned i = 0; i < count; ++i) {
      const unsigned low = bytes[i + 1];
      value |= std::uint64_t{static_cast<std::uint8_t>((high << shift) | (low >> (8 - shift)))}
               << (8 * i);
      high = low;
    }
    return value;
  }
  // take_le(count) from two eight-byte words when nine bytes are left in
  // the buffer: the bytes at and after the position, shifted into place.
  std::uint64_t take_le_words(unsigned count) {
    const std::uint64_t index = bit_pos_ >> 3;
    if (size_ - index <= 8) return take_le(count);
    const unsigned shift = static_cast<unsigned>(bit_pos_ & 7);
    bit_pos_ += 8u * count;
    const std::uint64_t mask =
        count == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
    std::uint64_t low = 0;
    std::memcpy(&low, data_ + index, sizeof low);
    if constexpr (std::endian::native == std::endian::big) low = byte_swapped(low);
    if (shift == 0) return low & mask;
    std::uint64_t high = 0;
    std::memcpy(&high, data_ + index + 1, sizeof high);
    if constexpr (std::endian::native == std::endian::big) high = byte_swapped(high);
    // Each byte keeps its low bits moved up and takes the next byte's high bits.
    const std::uint64_t kept = std::uint64_t{0x0101010101010101} * ((0xFFu << shift) & 0xFFu);
    return (((low << shift) & kept) | ((high >> (8 - shift)) & ~kept)) & mask;
  }
  static std::uint64_t byte_swapped(std::uint64_t value) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((value >> (8 * i)) & 0xFF) << (8 * (7 - i));
    return swapped;
  }
  // True when `bits` more bits of the string stream can be read; otherwise
  // sets the error flag.
  bool take_string(std::uint64_t bits) {
    if (error_ || string_data_ == nullptr || string_bit_pos_ > string_size_ * 8 ||
        string_size_ * 8 - string_bit_pos_ < bits) {
      error_ = true;
      return false;
    }
    return true;
  }

  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint16_t code_page_ = kDefaultCodePage;
  std::uint64_t bit_pos_ = 0;
  std::uint64_t bit_limit_ = 0;
  std::uint64_t end_ = 0;
  bool error_ = false;
  const std::uint8_t* string_data_ = nullptr;
  std::uint64_t string_size_ = 0;
  std::uint64_t string_bit_pos_ = 0;
  bool has_string_stream_ = false;
  bool r2007_text_ = false;
};

}  // namespace dwg
