#include "dwg/bits/bit_reader.h"

#include <algorithm>

#include "dwg/bits/dwg_version.h"

namespace dwg {

namespace {

bool is_high_surrogate(std::uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void strip_trailing_nuls(std::string& text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
}

}  // namespace

std::uint32_t BitReader::read_ms() {
  std::uint64_t result = 0;
  for (unsigned shift = 0;; shift += 15) {
    if (shift >= 32 || !take(16)) {
      error_ = true;
      break;
    }
    const std::uint64_t word = take_le(2);
    result |= (word & 0x7FFF) << shift;
    if ((word & 0x8000) == 0) break;
  }
  return error_ ? 0 : static_cast<std::uint32_t>(result);
}

CmcColor BitReader::read_cmc(DwgVersion version) {
  CmcColor color;
  color.color_index = static_cast<std::int16_t>(read_bs());
  if (version < DwgVersion::r2004) return color;
  color.rgb = read_bl();
  const std::uint8_t flags = read_rc();
  color.has_rgb = color.rgb != 0;
  if (flags >= 4 || error_) return color;
  // The colour name (bit 0) and the book name (bit 1) are dropped. From R2007
  // on they are strings of the object's string stream, not of the main data.
  for (const std::uint8_t bit : {std::uint8_t{1}, std::uint8_t{2}}) {
    if ((flags & bit) == 0) continue;
    if (version == DwgVersion::r2004) {
      read_tv();
    } else if (has_string_stream_) {
      read_tu();
    }
  }
  return color;
}

std::string BitReader::read_text() {
  if (has_string_stream_) return read_tu();
  // R2007+ objects keep every string in their string stream; without one
  // their strings are empty and the main data holds none.
  if (r2007_text_) return {};
  return read_tv();
}

std::string BitReader::read_tv() {
  const std::uint32_t length = has_string_stream_ ? read_str_bs() : read_bs();
  if (error_) return {};
  if (length > kMaxStringLength) {
    error_ = true;
    return {};
  }
  std::string bytes;
  const std::uint8_t* text = nullptr;
  std::size_t count = 0;
  if (has_string_stream_) {
    bytes.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint8_t b = read_str_rc();
      if (error_) break;
      bytes.push_back(static_cast<char>(b));
    }
    text = reinterpret_cast<const std::uint8_t*>(bytes.data());
    count = bytes.size();
  } else {
    if (remaining_bits() < std::uint64_t{length} * 8) {
      error_ = true;
      return {};
    }
    if ((bit_pos_ & 7) == 0) {
      text = data_ + (bit_pos_ >> 3);
      bit_pos_ += std::uint64_t{length} * 8;
    } else {
      bytes.resize(length);
      for (auto& b : bytes) b = static_cast<char>(take_le(1));
      text = reinterpret_cast<const std::uint8_t*>(bytes.data());
    }
    count = length;
  }
  // Trailing NULs go before decoding, so that reordered (visual) text cannot
  // move them to the front.
  while (count > 0 && text[count - 1] == 0) --count;
  return decode_8bit_text(text, count, code_page_);
}

std::string BitReader::read_tu() {
  const std::uint32_t length = has_string_stream_ ? read_str_bs() : read_bs();
  if (error_ || length == 0) return {};
  if (length > kMaxStringLength) {
    error_ = true;
    return {};
  }
  const std::uint64_t available =
      has_string_stream_
          ? (string_size_ * 8 > string_bit_pos_ ? string_size_ * 8 - string_bit_pos_ : 0)
          : remaining_bits();
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, available / 16)));
  std::uint16_t pending = 0;
  bool has_pending = false;
  for (std::uint32_t i = 0; i < length;) {
    const std::uint16_t unit = has_pending ? pending : read_unit16();
    has_pending = false;
    if (error_) break;
    ++i;
    if (is_high_surrogate(unit) && i < length) {
      const std::uint16_t next = read_unit16();
      if (error_) {
        append_utf8(out, unit);
        break;
      }
      if (is_low_surrogate(next)) {
        append_utf8(out, 0x10000u + ((unit - 0xD800u) << 10) + (next - 0xDC00u));
        ++i;
        continue;
      }
      pending = next;
      has_pending = true;
    }
    append_utf8(out, unit);
  }
  strip_trailing_nuls(out);
  return out;
}

void BitReader::locate_string_stream(std::uint32_t end_bit) {
  has_string_stream_ = false;
  r2007_text_ = true;
  string_data_ = nullptr;
  string_size_ = 0;
  string_bit_pos_ = 0;
  // The presence flag is bit e - 1; the size words before it lie inside the
  // readable bits whenever the flag does, so nothing here moves the position
  // or sets the error flag.
  const std::uint64_t e = end_bit;
  if (e < 17 || e > size_ * 8 || e - 1 >= end_ || error_) return;
  if (bits_at(data_, e - 1, 1) == 0) return;
  const auto word_at = [this](std::uint64_t bit) {
    return static_cast<std::uint16_t>(byte_at(data_, bit) | (byte_at(data_, bit + 8) << 8));
  };
  // The size in bits sits right before the flag. With bit 15 set it holds the
  // low 15 bits and the word before it the high bits, and the stream then
  // ends 33 bits before the flag instead of 17.
  const std::uint16_t low = word_at(e - 17);
  std::uint64_t stream_bits = low;
  std::uint64_t tail_bits = 17;
  if ((low & 0x8000) != 0) {
    if (e < 33) return;
    stream_bits = (std::uint64_t{word_at(e - 33) & 0x7FFFu} << 15) | (low & 0x7FFFu);
    tail_bits = 33;
  }
  if (stream_bits == 0 || stream_bits + tail_bits > e) return;
  string_data_ = data_;
  string_size_ = size_;
  string_bit_pos_ = e - tail_bits - stream_bits;
  has_string_stream_ = true;
}

std::uint16_t BitReader::read_unit16() {
  if (!has_string_stream_) return read_rs();
  if (!take_string(16)) return 0;
  const std::uint16_t low = byte_at(string_data_, string_bit_pos_);
  const std::uint16_t high = byte_at(string_data_, string_bit_pos_ + 8);
  string_bit_pos_ += 16;
  return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint16_t BitReader::read_str_bs() {
  if (!take_string(2)) return 0;
  const unsigned code = bits_at(string_data_, string_bit_pos_, 2);
  string_bit_pos_ += 2;
  switch (code) {
    case 0: {
      const std::uint16_t low = read_str_rc();
      const std::uint16_t high = read_str_rc();
      return error_ ? 0 : static_cast<std::uint16_t>(low | (high << 8));
    }
    case 1:
      return read_str_rc();
    case 2:
      return 0;
    default:
      return 256;
  }
}

std::uint8_t BitReader::read_str_rc() {
  if (!take_string(8)) return 0;
  const std::uint8_t value = byte_at(string_data_, string_bit_pos_);
  string_bit_pos_ += 8;
  return value;
}

}  // namespace dwg
