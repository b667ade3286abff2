#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dwg {

// DWG code-page number used for 8-bit text by readers created on this thread.
inline constexpr std::uint16_t kDefaultCodePage = 30;
inline constexpr std::uint16_t kHebrewCodePage = 34;

extern thread_local constinit std::uint16_t thread_code_page;

inline std::uint16_t current_code_page() {
  return thread_code_page;
}
inline void set_current_code_page(std::uint16_t code_page) {
  thread_code_page = code_page;
}

// Sets the thread's code page for its lifetime and restores the previous
// value when it ends, however the scope is left.
class CodePageGuard {
 public:
  explicit CodePageGuard(std::uint16_t code_page) : previous_(current_code_page()) {
    set_current_code_page(code_page);
  }
  ~CodePageGuard() { set_current_code_page(previous_); }
  CodePageGuard(const CodePageGuard&) = delete;
  CodePageGuard& operator=(const CodePageGuard&) = delete;

 private:
  std::uint16_t previous_;
};

// Appends one code point below 0x10000 as UTF-8.
void append_utf8(std::string& out, std::uint32_t code_point);

// 8-bit DWG text to UTF-8 by the code page's table (code_page_tables.h),
// for code page 34 by visual DOS Hebrew when the bytes look like it; a
// number without a table reads each byte as its code point.
std::string decode_8bit_text(const std::uint8_t* bytes, std::size_t count, std::uint16_t code_page);

// Visual-order DOS Hebrew (CP862) to logical-order UTF-8.
std::string decode_visual_cp862(const std::uint8_t* bytes, std::size_t count);

}  // namespace dwg
