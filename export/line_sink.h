#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace dwg {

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
    if (lines_.size() >= limit_) drain();
  }

  // Hands the gathered lines on and clears them.
  virtual void drain() = 0;

 protected:
  std::string lines_;

 private:
  std::size_t limit_;
};

// Lines written to a stream; a failing stream throws std::runtime_error
// "Cannot write converted drawing".
class StreamLineSink : public LineSink {
 public:
  StreamLineSink(std::ostream& out, std::size_t limit) : LineSink(limit), out_(out) {}
  void drain() override;

 private:
  std::ostream& out_;
};

// Writes a block of lines; throws as above when the stream fails.
void write_lines(std::ostream& out, const std::string& lines);

}  // namespace dwg
