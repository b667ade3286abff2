/*
 * Adds "External dependency" diagnostics for xref blocks, for text styles that load fonts, and for
 * a referenced plot style table. Names are gathered into a NameList, which stops growing its text
 * while still counting every name offered. report_names builds each message from a NamesReport's
 * parts and adds nothing when no name was counted.
 */
#include "dwg/post/reference_report.h"

#include <string>

namespace dwg {

namespace {

// The cap is checked before appending, so the text can overrun it by one name; at 195 characters,
// adding ", " and an 18-character name gives 215, and the next name is counted but not listed.
constexpr std::size_t kMaxListedChars = 200;

// A comma-separated list of names that stops growing once it is 200
// characters long, and the number of names offered.
class NameList {
 public:
  void add(const std::string& name) {
    // Counted before the length check, so the diagnostic count covers names left out of the text.
    ++count_;
    if (text_.size() >= kMaxListedChars) return;
    if (!text_.empty()) text_ += ", ";
    text_ += name;
  }
  std::uint64_t count() const { return count_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::uint64_t count_ = 0;
};

void add_dependency(PostInputs& in, const char* code, std::string message, std::uint64_t count,
                    const char* area) {
  in.sink.add_diagnostic(cad::make_diagnostic(code, "External dependency", std::move(message),
                                              count, version_display_name(in.state.version), area));
}

// The message is lead + count + what + names + advice.
struct NamesReport {
  const char* code;
  const char* lead;
  const char* what;
  const char* advice;
  const char* area;
};

void report_names(PostInputs& in, const NameList& names, const NamesReport& report) {
  if (names.count() == 0) return;
  add_dependency(
      in, report.code,
      report.lead + std::to_string(names.count()) + report.what + names.text() + report.advice,
      names.count(), report.area);
}

}  // namespace

void report_external_references(PostInputs& inputs) {
  NameList xrefs;
  for (const cad::Block& block : inputs.sink.blocks()) {
    if (block.is_xref) xrefs.add(block.name);
  }
  report_names(inputs, xrefs,
               {"dwg_xref_detected", "Drawing contains ", " external reference(s): ",
                ". Referenced geometry is shown as bounding boxes; load the referenced files "
                "separately for full content.",
                "Blocks"});
  NameList fonts;
  for (const cad::TextStyle& style : inputs.sink.text_styles()) {
    // A style with no font file is listed under its style name.
    if (style.load_fonts) fonts.add(style.font_file.empty() ? style.name : style.font_file);
  }
  report_names(inputs, fonts,
               {"dwg_shx_fonts", "Drawing uses ", " SHX vector font(s): ",
                ". SHX glyphs are rendered using system font fallback; stroke-accurate rendering "
                "requires SHX parsing.",
                "Text styles"});
}

void report_plot_style_table(PostInputs& inputs) {
  const cad::DrawingInfo& info = inputs.sink.drawing_info();
  if (info.plot_style_table.empty()) return;
  // The message's kind text follows plot_style_is_named; the count is always 1, for the single
  // table.
  const char* kind = info.plot_style_is_named ? "named (STB)" : "color-dependent (CTB)";
  add_dependency(inputs, "dwg_plot_style_table",
                 "Drawing references plot style table '" + info.plot_style_table + "' (" + kind +
                     "). Plot styles are not applied in viewer mode; use Print/PDF export for "
                     "plot-style output.",
                 1, "Plot styles");
}

}  // namespace dwg
