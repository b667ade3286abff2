/*
 * Writes lines to a stream within a byte budget and keeps only whole lines. A long line is
 * announced by its length and counted once that many bytes have passed. A block that would go over
 * the budget cuts the output, and every later write does nothing.
 */
#include "export/line_sink.h"

#include <algorithm>
#include <stdexcept>

namespace dwg {

void BoundedOutput::put(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_) throw std::runtime_error("Cannot write converted drawing");
  bytes_written_ += bytes.size();
  left_ -= bytes.size();
}

// Passes at most the bytes still owed to the open long line and returns the rest of the block; the
// line counts as written when its last byte goes.
std::string_view BoundedOutput::write_open_part(std::string_view block) {
  const std::size_t part =
      static_cast<std::size_t>(std::min<std::uint64_t>(open_left_, block.size()));
  put(block.substr(0, part));
  open_left_ -= part;
  if (open_left_ == 0) ++lines_written_;
  return block.substr(part);
}

bool BoundedOutput::write(std::string_view block, std::int64_t lines, std::uint64_t opens) {
  if (cut_) return false;
  if (opens > 0) {
    if (open_left_ > 0) throw std::logic_error("Long line opened before the last one ended");
    // A long line larger than the whole remaining budget is never started, so no part of it
    // reaches the stream.
    if (opens > left_) {
      cut_ = true;
      return false;
    }
    open_left_ = opens;
  }
  if (open_left_ > 0) block = write_open_part(block);
  if (block.size() <= left_) {
    put(block);
    lines_written_ += lines;
    return true;
  }
  cut_ = true;
  // Over budget, only the complete lines that fit are kept: a block whose first line does not fit
  // writes nothing more.
  const std::size_t last_end = block.substr(0, static_cast<std::size_t>(left_)).rfind('\n');
  if (last_end == std::string_view::npos) return false;
  const std::string_view kept = block.substr(0, last_end + 1);
  put(kept);
  lines_written_ += std::count(kept.begin(), kept.end(), '\n');
  return false;
}

void StreamLineSink::drain() {
  if (lines_.empty() && opens_ == 0) return;
  const bool fits = output_.write(lines_, line_count_, opens_);
  lines_.clear();
  line_count_ = 0;
  opens_ = 0;
  if (!fits) throw OutputFull{};
}

}  // namespace dwg
