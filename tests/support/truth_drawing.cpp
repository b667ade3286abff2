#include "tests/support/truth_drawing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <utility>

#include "tests/support/samples.h"

namespace testsupport {

void for_each_converted(const std::function<void(const TruthDrawing&)>& check) {
  const auto drawings = drawings_with_truth();
  ASSERT_FALSE(drawings.empty());
  std::size_t converted = 0;
  for (const auto& path : drawings) {
    SCOPED_TRACE(path.string());
    std::optional<Truth> truth = Truth::load(truth_path(path));
    ASSERT_TRUE(truth.has_value());
    TruthDrawing drawing{path, std::move(*truth), {}, {}};
    const dwg::DwgStatus status = drawing.parser.load_file(path.string(), drawing.graph);
    ASSERT_TRUE(status.ok()) << status.message;
    ++converted;
    check(drawing);
  }
  EXPECT_GT(converted, 0u);
}

std::string comparable_name(const TruthDrawing& drawing, std::string name) {
  if (!drawing.is_r14()) return name;
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    c = std::isalnum(byte) || c == '-' || c == '$' || c == '*'
            ? static_cast<char>(std::toupper(byte))
            : '_';
  }
  return name;
}

std::int32_t rgba(std::uint32_t rgb) {
  return static_cast<std::int32_t>(((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16) |
                                   0xFF000000u);
}

}  // namespace testsupport
