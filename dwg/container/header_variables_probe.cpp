// The header variables are not decoded one by one: raw probes of the section
// give the code page, the extents and the plot-style table.
#include "dwg/container/header_variables_probe.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dwg/bits/text_samples.h"
#include "dwg/container/raw_probes.h"
#include "dwg/container/to_upper.h"

namespace dwg {

namespace {

// Passed to probe_strings as its cap and its shortest accepted length; kPairCap goes to
// probe_double_pairs_at.
constexpr std::uint64_t kHeaderStringCap = 12;
constexpr std::uint64_t kHeaderMinStringLength = 4;
constexpr std::uint64_t kPairCap = 10;
constexpr std::size_t kShownProbes = 4;
// Limits for the quoted text samples in the diagnostic message.
constexpr SampleLimits kTextLimits{32, 29};
// One character longer than ".ctb" or ".stb", so a text that is only the extension is ignored.
constexpr std::size_t kMinPlotStyleLength = 5;

bool starts_with(const std::string& text, const char* prefix) {
  // Searching backwards from position 0 can only match at the start, so the whole text is never
  // scanned.
  return text.rfind(prefix, 0) == 0;
}

bool is_code_page_name(const std::string& text) {
  return starts_with(text, "ANSI_") || text == "UNICODE" || text == "UTF-8" ||
         starts_with(text, "GB") || starts_with(text, "BIG5");
}

// The first matching string wins; when none matches, code_page_name is left as it was.
void find_code_page(const std::vector<std::string>& strings, cad::DrawingInfo& info) {
  for (const std::string& text : strings) {
    if (is_code_page_name(text)) {
      info.code_page_name = text;
      return;
    }
  }
}

// Each pair is taken as x, y at z 0, narrowed to float. Without pairs the extents are not touched.
void find_extents(const std::vector<OffsetDoublePair>& pairs, cad::DrawingInfo& info) {
  if (pairs.empty()) return;
  cad::BoundingBox box;
  for (const OffsetDoublePair& pair : pairs) {
    box.expand({static_cast<float>(pair.x), static_cast<float>(pair.y), 0.0f});
  }
  info.extents = box;
}

// The last string naming a ".ctb" or ".stb" table wins.
void find_plot_style(const std::vector<std::string>& strings, cad::DrawingInfo& info) {
  for (const std::string& text : strings) {
    if (text.size() < kMinPlotStyleLength) continue;
    // ".ctb" is tested first, so a text naming both counts as a color-dependent table.
    if (contains_no_case(text, ".ctb")) {
      info.plot_style_is_named = false;
      info.plot_style_table = text;
    } else if (contains_no_case(text, ".stb")) {
      info.plot_style_is_named = true;
      info.plot_style_table = text;
    }
  }
}

std::string probe_message(std::uint64_t size, const std::vector<OffsetDoublePair>& pairs,
                          const std::vector<std::string>& strings) {
  std::string message = "DWG Header Variables section was decoded (" + std::to_string(size) +
                        " bytes), but the version-family ordered variable reader is incomplete.";
  if (!pairs.empty()) {
    message += " Raw double-pair probes: ";
    // At most four pairs are shown, joined by ";" with no leading separator, as in
    // 0x10=(1.000,2.000);0x28=(3.000,4.000).
    for (std::size_t i = 0; i < pairs.size() && i < kShownProbes; ++i) {
      char text[128];
      std::snprintf(text, sizeof text, "%s0x%zx=(%.3f,%.3f)", i == 0 ? "" : ";",
                    static_cast<std::size_t>(pairs[i].offset), pairs[i].x, pairs[i].y);
      message += text;
    }
    message += ".";
  }
  if (!strings.empty()) {
    message += " Text probes: ";
    append_quoted_samples(message, strings, kShownProbes, "; ", kTextLimits);
    message += ".";
  }
  return message;
}

}  // namespace

DwgStatus probe_header_variables(DwgVersion version, const DwgSections& sections,
                                 cad::EntitySink& sink) {
  const ByteVector& bytes = sections.header_vars;
  // An empty section records nothing and reports success.
  if (bytes.empty()) return {};
  cad::DrawingInfo& info = sink.drawing_info();
  info.header_size = bytes.size();
  // A version name set earlier is kept.
  if (info.version_name.empty()) info.version_name = version_display_name(version);

  const auto strings =
      probe_strings(bytes.data(), bytes.size(), kHeaderStringCap, kHeaderMinStringLength);
  const auto pairs = probe_double_pairs_at(bytes.data(), bytes.size(), kPairCap);
  find_code_page(strings, info);
  find_extents(pairs, info);

  // The diagnostic carries the section size as its count.
  cad::Diagnostic diagnostic =
      cad::make_diagnostic("dwg_header_vars_reader_incomplete", "Encoding gap",
                           probe_message(bytes.size(), pairs, strings), bytes.size(),
                           version_display_name(version), "HEADER");
  sink.add_diagnostic(std::move(diagnostic));

  find_plot_style(strings, info);
  // Success is returned whatever the probes found.
  return {};
}

}  // namespace dwg
