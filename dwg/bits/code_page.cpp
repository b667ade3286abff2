#include "dwg/bits/code_page.h"

#include <algorithm>
#include <array>
#include <vector>

namespace dwg {

thread_local constinit std::uint16_t thread_code_page = kDefaultCodePage;

namespace {

constexpr std::uint16_t kNone = 0xFFFD;

// windows-1255, bytes 0x80..0xFF.
constexpr std::array<std::uint16_t, 128> kWindows1255 = {
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, kNone,  0x2039, kNone,  kNone,  kNone,  kNone,   // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, kNone,  0x203A, kNone,  kNone,  kNone,  kNone,   // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AA, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7,  // C0
    0x05B8, 0x05B9, kNone,  0x05BB, 0x05BC, 0x05BD, 0x05BE, 0x05BF,  // C8
    0x05C0, 0x05C1, 0x05C2, 0x05C3, 0x05F0, 0x05F1, 0x05F2, 0x05F3,  // D0
    0x05F4, kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,   // D8
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,  // E0
    0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF,  // E8
    0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,  // F0
    0x05E8, 0x05E9, 0x05EA, kNone,  kNone,  0x200E, 0x200F, kNone,   // F8
};

// CP862 letters, bytes 0x80..0x9A: alef to tav.
constexpr std::uint8_t kCp862LetterCount = 27;

bool is_cp862_letter(std::uint8_t b) {
  return b >= 0x80 && b < 0x80 + kCp862LetterCount;
}

// Bytes that keep their reading order inside visual Hebrew text.
bool is_latin_run_byte(std::uint8_t b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == ',' ||
         b == '.';
}

bool looks_like_visual_cp862(const std::uint8_t* bytes, std::size_t count) {
  std::size_t c862 = 0;
  std::size_t w1255 = 0;
  std::size_t other = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) continue;
    if (is_cp862_letter(b)) {
      ++c862;
    } else if (b >= 0xE0 && b <= 0xFA) {
      ++w1255;
    } else {
      ++other;
    }
  }
  return c862 > 0 && w1255 == 0 && c862 >= 2 * other;
}

}  // namespace

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | ((code_point >> 18) & 0x07)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string decode_visual_cp862(const std::uint8_t* bytes, std::size_t count) {
  std::vector<std::uint8_t> text(bytes, bytes + count);
  std::reverse(text.begin(), text.end());
  for (auto it = text.begin(); it != text.end();) {
    if (!is_latin_run_byte(*it)) {
      ++it;
      continue;
    }
    const auto run_end = std::find_if_not(it, text.end(), is_latin_run_byte);
    std::reverse(it, run_end);
    it = run_end;
  }
  std::string out;
  out.reserve(count * 2);
  for (const std::uint8_t b : text) {
    if (b < 0x80) {
      append_utf8(out, b);
    } else if (is_cp862_letter(b)) {
      append_utf8(out, 0x05D0u + (b - 0x80u));
    } else {
      append_utf8(out, kNone);
    }
  }
  return out;
}

std::string decode_8bit_text(const std::uint8_t* bytes, std::size_t count,
                             std::uint16_t code_page) {
  std::string out;
  if (count == 0) return out;
  if (code_page == kHebrewCodePage) {
    if (looks_like_visual_cp862(bytes, count)) return decode_visual_cp862(bytes, count);
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = bytes[i];
      append_utf8(out, b < 0x80 ? b : kWindows1255[b - 0x80]);
    }
    return out;
  }
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) append_utf8(out, bytes[i]);
  return out;
}

}  // namespace dwg
