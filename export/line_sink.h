#pragma once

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
// part. (A line handed on in several blocks would have to reserve its length
// ahead.)
class BoundedOutput {
 public:
  static constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

  BoundedOutput(std::ostream& out, std::uint64_t budget) : out_(out), left_(budget) {}

  // Writes a block of `lines` whole lines; false, once the budget is spent,
  // for this block and every later one. Throws std::runtime_error "Cannot
  // write converted drawing" when the stream fails.
  bool write(std::string_view block, std::int64_t lines);

  bool cut() const { return cut_; }
  std::int64_t lines_written() const { return lines_written_; }
  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  void put(std::string_view bytes);

  std::ostream& out_;
  std::uint64_t left_;
  std::uint64_t bytes_written_ = 0;
  std::int64_t lines_written_ = 0;
  bool cut_ = false;
};

// Thrown by a sink whose output takes no more lines: the writing ends there.
struct OutputFull {};

// Where a writer's feature lines go: they gather in lines() and are handed on
// by drain() once they reach the sink's limit, and at the end.
class LineSink {
 public:
  explicit LineSink(std::size_t limit) : limit_(limit) {}
  virtual ~LineSink() = default;
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;

  std::string& lines() { return lines_; }

  // After each complete line.
  void line_done() {
    ++line_count_;
    if (lines_.size() >= limit_) drain();
  }

  // Hands the gathered lines on and clears them.
  virtual void drain() = 0;

 protected:
  std::string lines_;
  std::int64_t line_count_ = 0;  // the complete lines in lines_

 private:
  std::size_t limit_;
};

// Lines written to a bounded output; throws OutputFull once it is cut.
class StreamLineSink : public LineSink {
 public:
  StreamLineSink(BoundedOutput& output, std::size_t limit) : LineSink(limit), output_(output) {}
  void drain() override;

 private:
  BoundedOutput& output_;
};

}  // namespace dwg
