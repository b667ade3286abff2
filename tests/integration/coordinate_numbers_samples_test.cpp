// Every coordinate that a sample drawing writes is printf's "%.10g" of the
// float32 that the text stands for.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "export/drawing_export.h"
#include "tests/support/samples.h"

namespace {

// The numbers of the "coordinates" arrays of feature lines.
std::vector<std::string> coordinate_numbers(std::string_view lines) {
  constexpr std::string_view kKey = "\"coordinates\":";
  std::vector<std::string> numbers;
  // Each match of the key starts a walk over one nested array, and the next search resumes where
  // that walk stopped.
  for (std::size_t at = lines.find(kKey); at != std::string_view::npos; at = lines.find(kKey, at)) {
    at += kKey.size();
    int depth = 0;
    // depth counts unclosed brackets, and the walk ends when it returns to 0. For example,
    // [[1,2],[3,4]] yields "1", "2", "3", "4".
    do {
      const char c = lines[at];
      if (c == '[' || c == ']' || c == ',') {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        ++at;
        continue;
      }
      // Each number runs up to the next comma or closing bracket. If neither follows, end is npos,
      // the rest of the text becomes the number and the walk stops.
      const std::size_t end = lines.find_first_of(",]", at);
      numbers.emplace_back(lines.substr(at, end - at));
      at = end;
    } while (depth > 0 && at < lines.size());
  }
  return numbers;
}

// The text of a number as printf and as the library's exact formatter write it.
struct References {
  std::string printf_text;
  std::string exact_text;
};

References references(float value) {
  char text[64];
  // Widening to double keeps the float32 value exactly, so this prints the float's own digits.
  std::snprintf(text, sizeof text, "%.10g", static_cast<double>(value));
  References result{text, {}};
  // to_chars with general format and precision 10 must give the same text as %.10g; the test
  // requires both to match.
  const auto written = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                     std::chars_format::general, 10);
  result.exact_text.assign(text, written.ptr);
  return result;
}

TEST(CoordinateNumbers, EverySampleCoordinateIsPrintfOfItsFloat32) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  int mismatches = 0;
  for (const auto& folder : std::filesystem::directory_iterator(testsupport::samples_dir())) {
    if (!folder.is_directory()) continue;
    for (const auto& path : testsupport::sample_drawings(folder.path().filename().string())) {
      const std::vector<unsigned char> image = testsupport::read_file(path);
      std::ostringstream out;
      std::int32_t skipped = 0;
      std::string error;
      ASSERT_GE(dwg::export_image(image.data(), image.size(), out, skipped, error), 0)
          << path << ": " << error;
      for (const std::string& number : coordinate_numbers(out.str())) {
        // strtof rounds the written text to the nearest float32, so the expected text is that of
        // the float the number stands for.
        const References expected = references(std::strtof(number.c_str(), nullptr));
        ++checked;
        if ((number != expected.printf_text || number != expected.exact_text) &&
            ++mismatches <= 10) {
          ADD_FAILURE() << path << ": " << number << " instead of " << expected.printf_text
                        << " (printf), " << expected.exact_text << " (to_chars)";
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(checked, 0u);
}

}  // namespace
