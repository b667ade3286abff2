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

bool BoundedOutput::write(std::string_view block, std::int64_t lines) {
  if (cut_) return false;
  if (block.size() <= left_) {
    put(block);
    lines_written_ += lines;
    return true;
  }
  cut_ = true;
  const std::size_t last_end = block.substr(0, static_cast<std::size_t>(left_)).rfind('\n');
  if (last_end == std::string_view::npos) return false;
  const std::string_view kept = block.substr(0, last_end + 1);
  put(kept);
  lines_written_ += std::count(kept.begin(), kept.end(), '\n');
  return false;
}

void StreamLineSink::drain() {
  if (lines_.empty()) return;
  const bool fits = output_.write(lines_, line_count_);
  lines_.clear();
  line_count_ = 0;
  if (!fits) throw OutputFull{};
}

}  // namespace dwg
