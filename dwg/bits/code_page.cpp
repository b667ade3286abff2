#include "dwg/bits/code_page.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dwg/bits/code_page_tables.h"

namespace dwg {

thread_local constinit std::uint16_t thread_code_page = kDefaultCodePage;

namespace {

constexpr std::uint16_t kNone = 0xFFFD;
constexpr std::uint8_t kFirstHighByte = 0x80;
// A byte, or a pair of them, gives at most three bytes of UTF-8.
constexpr std::size_t kMaxUtf8PerByte = 3;

// Each byte its own code point: the reading of a number without a table.
constexpr std::array<std::uint16_t, 128> kIdentityHigh = [] {
  std::array<std::uint16_t, 128> high{};
  for (std::size_t i = 0; i < high.size(); ++i) high[i] = static_cast<std::uint16_t>(0x80 + i);
  return high;
}();
constexpr CodePageTable kIdentity = {
    kIdentityHigh.data(), nullptr, nullptr, nullptr, nullptr, 0, 0};

// Writes one code point as UTF-8 at out; returns the end of what it wrote.
char* put_utf8(char* out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | ((code_point >> 18) & 0x07));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

std::size_t ascii_prefix(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  while (i < count && bytes[i] < kFirstHighByte) ++i;
  return i;
}

bool is_trail(const CodePageTable& page, std::uint8_t b) {
  return ((page.trails[b >> 6] >> (b & 63)) & 1) != 0;
}

// The pair of a lead byte's row and a trail byte; U+FFFD when undefined.
std::uint16_t pair_code_point(const CodePageTable& page, std::uint8_t row, std::uint8_t trail) {
  const unsigned column = static_cast<unsigned>(trail) - page.first_trail;
  if (column >= page.trail_count) return kNone;
  return page.pairs[(row - 1u) * page.trail_count + column];
}

// Writes the character that starts at bytes[i]; returns the index after it.
// An undefined pair takes its second byte along only when that byte is a
// trail byte above ASCII, so that ASCII after a damaged lead byte stays.
std::size_t put_character(const CodePageTable& page, const std::uint8_t* bytes, std::size_t i,
                          std::size_t count, char*& out) {
  const std::uint8_t b = bytes[i];
  if (b < kFirstHighByte) {
    out = put_utf8(out, page.low != nullptr ? page.low[b] : b);
    return i + 1;
  }
  const std::uint8_t row = page.lead_rows != nullptr ? page.lead_rows[b - kFirstHighByte] : 0;
  if (row == 0) {
    out = put_utf8(out, page.high[b - kFirstHighByte]);
    return i + 1;
  }
  if (i + 1 == count) {
    out = put_utf8(out, kNone);
    return i + 1;
  }
  const std::uint8_t trail = bytes[i + 1];
  const std::uint16_t code_point = pair_code_point(page, row, trail);
  out = put_utf8(out, code_point);
  const bool takes_trail =
      code_point != kNone || (trail >= kFirstHighByte && is_trail(page, trail));
  return takes_trail ? i + 2 : i + 1;
}

// The bytes from `start` on decoded after the ASCII bytes before it.
std::string decode_with_table(const CodePageTable& page, const std::uint8_t* bytes,
                              std::size_t count, std::size_t start) {
  std::string out(count * kMaxUtf8PerByte, '\0');
  char* end = std::copy(bytes, bytes + start, out.data());
  for (std::size_t i = start; i < count;) i = put_character(page, bytes, i, count, end);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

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
  char bytes[4];
  out.append(bytes, put_utf8(bytes, code_point));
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
  if (count == 0) return {};
  const CodePageTable* table = code_page_table(code_page);
  const CodePageTable& page = table != nullptr ? *table : kIdentity;
  const std::size_t ascii = page.low == nullptr ? ascii_prefix(bytes, count) : 0;
  if (ascii == count) return std::string(reinterpret_cast<const char*>(bytes), count);
  if (code_page == kHebrewCodePage && looks_like_visual_cp862(bytes, count)) {
    return decode_visual_cp862(bytes, count);
  }
  return decode_with_table(page, bytes, count, ascii);
}

}  // namespace dwg
