/*
 * Parses, once per test process, every sample drawing that has a truth file, and hands the parsed
 * drawings to the checks, together with helpers that put truth values into the form the checks
 * compare. converted_samples() fills a function-local static on its first call.
 * for_each_converted() asserts that each sample's truth loaded and its drawing parsed, then calls
 * the check on it. truth_color(), comparable_name() and rgba() turn truth colours and table names
 * into the spelling that the drawing model and its writer use.
 */
#include "tests/support/truth_drawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cad/color.h"

#include "tests/support/samples.h"

namespace testsupport {

namespace {

// A drawing with a truth file as parsed once: the drawing, or what failed.
struct ConvertedSample {
  std::filesystem::path path;
  std::unique_ptr<TruthDrawing> drawing;  // null when its truth or parse failed
  bool truth_loaded = false;
  // Stays default-constructed when the truth failed to load, so it is read only after truth_loaded
  // is checked.
  dwg::DwgStatus status;
};

// Parses every drawing with a truth file at the first call; the tests of one
// process share them.
const std::vector<ConvertedSample>& converted_samples() {
  // A function-local static is initialised once, even when several threads reach it first. A
  // failed sample stays in the list so that for_each_converted reports it instead of passing over
  // it.
  static const std::vector<ConvertedSample> samples = [] {
    std::vector<ConvertedSample> parsed;
    for (const auto& path : drawings_with_truth()) {
      ConvertedSample& sample = parsed.emplace_back();
      sample.path = path;
      std::optional<Truth> truth = Truth::load(truth_path(path));
      sample.truth_loaded = truth.has_value();
      if (!truth) continue;
      auto drawing =
          std::unique_ptr<TruthDrawing>(new TruthDrawing{path, std::move(*truth), {}, {}});
      sample.status = drawing->parser.load_file(path.string(), drawing->graph);
      if (sample.status.ok()) sample.drawing = std::move(drawing);
    }
    return parsed;
  }();
  return samples;
}

}  // namespace

void for_each_converted(const std::function<void(const TruthDrawing&)>& check) {
  const std::vector<ConvertedSample>& samples = converted_samples();
  ASSERT_FALSE(samples.empty());
  std::size_t converted = 0;
  for (const ConvertedSample& sample : samples) {
    SCOPED_TRACE(sample.path.string());
    // An ASSERT returns from this function, so the first failed sample ends the walk. The truth
    // check comes first because status was never set for a sample whose truth failed.
    ASSERT_TRUE(sample.truth_loaded);
    ASSERT_TRUE(sample.status.ok()) << sample.status.message;
    ++converted;
    // Non-null here, because the drawing is stored exactly when the status is ok.
    check(*sample.drawing);
  }
  EXPECT_GT(converted, 0u);
}

namespace {

// Reads the value's bytes in memory order, the layout rgba() builds. For example, rgba(0x112233)
// is 0xFF332211; on a little-endian machine its bytes are 11 22 33 FF, printed as #112233.
std::string hex_color(std::uint32_t rgba_value) {
  std::array<std::uint8_t, 4> bytes{};
  std::memcpy(bytes.data(), &rgba_value, sizeof rgba_value);
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", bytes[0], bytes[1], bytes[2]);
  return text;
}

// Upper-cases the truth's own hex text so that it compares equal to hex_color's output.
std::string truth_hex(const std::string& true_color) {
  std::string text = true_color;
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string truth_color(const TruthDrawing& drawing, const nlohmann::json& entity) {
  // True colours are consulted only when the parser reports the R2004 feature set; older drawings
  // fall back to the colour index.
  const bool true_colors = drawing.parser.features.from_r2004;
  if (true_colors && entity.contains("true_color")) return truth_hex(entity.at("true_color"));
  const int index = entity.at("color");
  // Indices 1 to 255 name a colour themselves. Index 0 (by block), 256 (by layer) and any other
  // value fall through to the entity's layer.
  if (index >= 1 && index <= 255) return hex_color(cad::aci_to_rgba(index));
  for (const auto& layer : drawing.truth.layers()) {
    if (layer.name != entity.at("layer").get<std::string>()) continue;
    if (true_colors && layer.true_color) {
      return hex_color(static_cast<std::uint32_t>(rgba(*layer.true_color)));
    }
    // A layer that is off stores its index negated, so the magnitude is the colour.
    return hex_color(cad::aci_to_rgba(std::abs(layer.color)));
  }
  // Reached when no truth layer has the entity's layer name.
  return "(no layer)";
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
  // Swaps the red and blue bytes and sets alpha, which puts red in the low byte.
  return static_cast<std::int32_t>(((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16) |
                                   0xFF000000u);
}

}  // namespace testsupport
