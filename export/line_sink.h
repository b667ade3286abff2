#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace dwg {

// The stream the lines of one conversion go to, with its budget of bytes. A
// block of whole lines that does not fit is written up to the end of its last
// line that does; nothing is written after it, so no line is ever written in
// part. A line handed on in several blocks is told ahead with its length, so
// it is written whole or is the line the output is cut before.
class BoundedOutput {
 public:
  static constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

  BoundedOutput(std::ostream& out, std::uint64_t budget)
      : out_(out), budget_(budget), left_(budget) {}

  // Writes a block: the start of a line of `opens` bytes, if not 0, or the
  // rest of a line begun before, if any, then `lines` whole lines; false,
  // once the budget is spent, for this block and every later one. Throws
  // std::runtime_error "Cannot write converted drawing" when the stream
  // fails.
  bool write(std::string_view block, std::int64_t lines, std::uint64_t opens = 0);

  std::uint64_t budget() const { return budget_; }
  bool cut() const { return cut_; }
  std::int64_t lines_written() const { return lines_written_; }
  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  void put(std::string_view bytes);

  // Writes the part of the open line at the start of the block; returns the
  // rest.
  std::string_view write_open_part(std::string_view block);

  std::ostream& out_;
  std::uint64_t budget_;
  std::uint64_t left_;
  std::uint64_t open_left_ = 0;  // the bytes of the open line still to come
  std::uint64_t bytes_written_ = 0;
  std::int64_t lines_written_ = 0;
  bool cut_ = false;
};

// Thrown by a sink whose output takes no more lines: the writing ends there.
struct OutputFull {};

// Where a writer's feature lines go: they gather in lines() and are handed on
// by drain() once they reach the sink's limit, and at the end. A long line
// may be handed on in parts, its length told ahead.
class LineSink {
 public:
  // No line longer than `line_bound` bytes is ever written.
  LineSink(std::size_t limit, std::uint64_t line_bound) : limit_(limit), line_bound_(line_bound) {}
  virtual ~LineSink() = default;
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;

  std::string& lines() { return lines_; }
  std::uint64_t line_bound() const { return line_bound_; }
  // The most bytes lines() has held after a line or a part.
  std::size_t most_held() const { return most_held_; }

  // After each complete line.
  void line_done() {
    ++line_count_;
    part_done();
  }

  // Before a line of `length` bytes whose parts follow in lines(): the lines
  // gathered are handed on first.
  void begin_long_line(std::uint64_t length) {
    drain();
    opens_ = length;
  }
  // After each part of a long line, and after its end.
  void part_done() {
    most_held_ = std::max(most_held_, lines_.size());
    if (lines_.size() >= limit_) drain();
  }

  // Hands the gathered lines on and clears them.
  virtual void drain() = 0;

 protected:
  std::string lines_;
  std::int64_t line_count_ = 0;  // the complete lines in lines_ that began in it
  std::uint64_t opens_ = 0;      // a long line of this length begins lines_

 private:
  std::size_t limit_;
  std::uint64_t line_bound_;
  std::size_t most_held_ = 0;
};

// Lines written to a bounded output; throws OutputFull once it is cut.
class StreamLineSink : public LineSink {
 public:
  StreamLineSink(BoundedOutput& output, std::size_t limit)
      : LineSink(limit, output.budget()), output_(output) {}
  void drain() override;

 private:
  BoundedOutput& output_;
};

}  // namespace dwg
