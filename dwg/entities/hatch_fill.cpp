// What fills a hatch: the gradient block and the pattern with its seed points.
#include "dwg/entities/decoder_bounds.h"
#include "dwg/entities/hatch_reading.h"
#include "dwg/entities/table_record_fields.h"

namespace dwg {

namespace {

constexpr std::uint32_t kMaxGradientColors = 1000;
constexpr std::uint32_t kMaxPatternLines = 10000;
constexpr std::uint32_t kMaxPatternDashes = 0xFFFF;
constexpr std::uint32_t kMaxSeeds = 10000;
// The fewest bits of a gradient colour (BD and CMC), a pattern line (five BD
// and a BS), a dash (BD) and a seed point (2RD).
constexpr std::uint64_t kGradientColorBits = 14;
constexpr std::uint64_t kPatternLineBits = 12;
constexpr std::uint64_t kDashBits = 2;
constexpr std::uint64_t kSeedBits = 128;

// One definition line of the pattern, dropped; false when its dash count
// cannot fit.
bool skip_pattern_line(BitReader& reader) {
  reader.read_bd();   // angle
  reader.read_2bd();  // base point
  reader.read_2bd();  // offset
  const std::uint16_t dashes = reader.read_bs();
  if (!count_fits(reader, dashes, kDashBits, kMaxPatternDashes)) return false;
  for (std::uint16_t i = 0; i < dashes && !reader.has_error(); ++i) reader.read_bd();
  return true;
}

}  // namespace

HatchFailure read_hatch_gradient(BitReader& reader, const VersionFeatures& version,
                                 cad::HatchGeometry& hatch) {
  const bool is_gradient = reader.read_bl() != 0;
  reader.read_bl();  // reserved
  const double angle = reader.read_bd();
  const double shift = reader.read_bd();
  const bool single_color = reader.read_bl() != 0;
  const double tint = reader.read_bd();
  const std::uint32_t count = reader.read_bl();
  if (reader.has_error() || !count_fits(reader, count, kGradientColorBits, kMaxGradientColors)) {
    return HatchFailure::gradient;
  }
  std::vector<std::uint32_t> colors;
  colors.reserve(count);
  for (std::uint32_t i = 0; i < count && !reader.has_error(); ++i) {
    reader.read_bd();  // position of the colour along the gradient
    const std::uint32_t rgb = reader.read_cmc(version.version).rgb & 0xFFFFFFu;
    if (rgb != 0) colors.push_back(static_cast<std::uint32_t>(rgb_to_rgba(rgb)));
  }
  std::string name = reader.read_text();
  if (!is_gradient) return HatchFailure::none;
  hatch.is_gradient = true;
  hatch.gradient_angle = static_cast<float>(angle);
  hatch.gradient_shift = static_cast<float>(shift);
  hatch.gradient_single_color = single_color;
  hatch.gradient_tint = static_cast<float>(tint);
  hatch.gradient_colors = std::move(colors);
  hatch.gradient_name = std::move(name);
  return HatchFailure::none;
}

HatchFailure read_hatch_pattern(BitReader& reader, bool has_derived_path,
                                cad::HatchGeometry& hatch) {
  reader.read_bs();  // hatch style
  reader.read_bs();  // pattern type
  if (!hatch.solid_fill) {
    const double angle = reader.read_bd();
    const double scale = reader.read_bd();
    reader.read_b();  // double pattern
    const std::uint16_t lines = reader.read_bs();
    if (!count_fits(reader, lines, kPatternLineBits, kMaxPatternLines)) {
      return HatchFailure::tail;
    }
    for (std::uint16_t i = 0; i < lines && !reader.has_error(); ++i) {
      if (!skip_pattern_line(reader)) return HatchFailure::tail;
    }
    hatch.pattern_angle = static_cast<float>(angle);
    hatch.pattern_scale = static_cast<float>(scale);
  }
  if (has_derived_path) reader.read_bd();  // pixel size
  const std::uint32_t seeds = reader.read_bl();
  if (!count_fits(reader, seeds, kSeedBits, kMaxSeeds)) return HatchFailure::tail;
  for (std::uint32_t i = 0; i < seeds && !reader.has_error(); ++i) {
    reader.read_rd();
    reader.read_rd();
  }
  return reader.has_error() ? HatchFailure::tail : HatchFailure::none;
}

}  // namespace dwg
