#pragma once

#include <cstdint>
#include <streambuf>

namespace testsupport {

// Counts and hashes what it is given (64-bit FNV-1a), keeping only its lines
// count and last byte.
class HashingBuffer : public std::streambuf {
 public:
  std::uint64_t hash = 0xcbf29ce484222325;
  std::uint64_t size = 0;
  std::int64_t lines = 0;
  char last = '\n';  // as if an empty output ended a line

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) {
      hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3;
      if (data[i] == '\n') ++lines;
    }
    if (count > 0) last = data[count - 1];
    size += static_cast<std::uint64_t>(count);
    return count;
  }
};

}  // namespace testsupport
