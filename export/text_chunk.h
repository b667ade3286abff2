#pragma once

#include <concepts>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "export/json_quote.h"
#include "export/number_format.h"

namespace dwg {

// Writes a string literal, whose size is known so the copy is inlined;
// returns the end.
template <std::size_t N>
char* write_literal(char* out, const char (&literal)[N]) {
  std::memcpy(out, literal, N - 1);
  return out + N - 1;
}

// Text gathered in a local chunk and appended to a string a chunk at a time,
// which costs less than many small appends. flush() hands over the rest.
class TextChunk {
 public:
  static constexpr std::size_t kChars = 4096;

  explicit TextChunk(std::string& out) : out_(out) {}
  TextChunk(const TextChunk&) = delete;
  TextChunk& operator=(const TextChunk&) = delete;

  // Where up to `count` chars (at most kChars) may be written; commit() the
  // end of what was written.
  char* room(std::size_t count) {
    if (static_cast<std::size_t>(chars_ + kChars - end_) < count) flush();
    return end_;
  }
  void commit(char* end) { end_ = end; }

  template <std::size_t N>
  void put(const char (&literal)[N]) {
    commit(write_literal(room(N - 1), literal));
  }

  void put(std::string_view text) {
    if (text.size() > kChars) {
      flush().append(text);
      return;
    }
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    commit(at + text.size());
  }

  template <std::integral T>
  void put_integer(T value) {
    commit(write_integer(room(kMaxNumberChars), value));
  }

  void put_plain_number(double value) { commit(write_plain_number(room(kMaxNumberChars), value)); }

  void put_quoted(std::string_view text) {
    if (quoted_room(text.size()) > kChars) {
      append_json_quoted(flush(), text);
      return;
    }
    commit(write_json_quoted(room(quoted_room(text.size())), text));
  }

  // Appends what was gathered; returns the string.
  std::string& flush() {
    out_.append(chars_, end_);
    end_ = chars_;
    return out_;
  }

 private:
  std::string& out_;
  char chars_[kChars];
  char* end_ = chars_;
};

}  // namespace dwg
