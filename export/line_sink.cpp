#include "export/line_sink.h"

#include <stdexcept>

namespace dwg {

void write_lines(std::ostream& out, const std::string& lines) {
  out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  if (!out) throw std::runtime_error("Cannot write converted drawing");
}

void StreamLineSink::drain() {
  if (lines_.empty()) return;
  write_lines(out_, lines_);
  lines_.clear();
}

}  // namespace dwg
