/*
 * Turns each auxiliary section whose name contains ACDS or PROTOTYPE into a Semantic gap
 * diagnostic. For each such section, report_auxiliary_sections probes the bytes for strings.
 * extract_aux_markers keeps the strings holding a rank word, rewrites known index names to a
 * shared lowercase form, drops duplicates, sorts by rank and then bytewise, and caps the count;
 * report_message quotes them. With debug output on, log_probes also logs the strings, double pairs
 * and small integers the raw probes find.
 */
#include "dwg/container/auxiliary_sections_report.h"

#include <algorithm>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/text_samples.h"
#include "dwg/container/raw_probes.h"
#include "dwg/container/to_upper.h"

namespace dwg {

namespace {

constexpr std::uint64_t kStringCap = 64;
constexpr std::uint64_t kMinStringLength = 4;
constexpr std::uint64_t kMarkerCap = 8;
// Markers over 32 bytes are shown as their first 29 bytes plus "...", so a shortened marker also
// takes 32 bytes.
constexpr SampleLimits kMarkerLimits{32, 29};
constexpr std::size_t kMinMarkerLength = 3;
constexpr std::size_t kMaxMarkerLength = 48;
constexpr std::size_t kDebugStrings = 16;
constexpr std::uint64_t kDebugPairCap = 8;
constexpr std::uint64_t kDebugIntegerCap = 16;

// The rank words in rank order; IDX stands for every other index marker.
constexpr const char* kRankWords[] = {"DATIDX", "SEGIDX", "PRVSAV", "JARD", "IDX"};
// One past the last rank word index; it serves both as the loop bound and as the rank of text with
// no rank word.
constexpr int kNoRank = 5;

int rank_of_upper(const std::string& upper) {
  // The first word found wins, so "SEGIDX_DATIDX" ranks 0, while text holding only another IDX
  // name, such as "SCHIDX", falls through to rank 4.
  for (int rank = 0; rank < kNoRank; ++rank) {
    if (contains(upper, kRankWords[rank])) return rank;
  }
  return kNoRank;
}

// The shared form of a marker; names of no known index keep their letters.
std::string canonical_marker(const std::string& text, const std::string& upper) {
  struct Canonical {
    const char* word;
    const char* form;
  };
  // Checked in order, so "xDatIdx1" becomes "datidx" and spellings of one index collapse into one
  // marker; SCHIDX has a shared form but ranks with the other IDX names.
  constexpr Canonical kCanonical[] = {{"DATIDX", "datidx"},
                                      {"SEGIDX", "segidx"},
                                      {"PRVSAV", "prvsav"},
                                      {"SCHIDX", "schidx"},
                                      {"JARD", "jard"}};
  for (const Canonical& canonical : kCanonical) {
    if (contains(upper, canonical.word)) return canonical.form;
  }
  return text;
}

bool marker_before(const std::string& a, const std::string& b) {
  const int rank_a = aux_marker_rank(a);
  const int rank_b = aux_marker_rank(b);
  if (rank_a != rank_b) return rank_a < rank_b;
  // Bytes compare as unsigned, so bytes above 0x7F sort after ASCII rather than before it.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

bool is_selected(const std::string& name) {
  const std::string upper = to_upper(name);
  return contains(upper, "ACDS") || contains(upper, "PROTOTYPE");
}

std::string report_message(const AuxSection& section, const std::vector<std::string>& markers) {
  std::string message = "DWG auxiliary section '" + section.name + "' was decoded (" +
                        std::to_string(section.bytes.size()) +
                        " bytes) but is not yet semantically interpreted. This often carries "
                        "AutoCAD Mechanical/associative drawing-view presentation data.";
  if (!markers.empty()) {
    message += " Markers: ";
    append_quoted_samples(message, markers, markers.size(), ", ", kMarkerLimits);
  }
  return message;
}

void log_probes(const AuxSection& section, const std::vector<std::string>& strings) {
  const std::string name = escape_controls(section.name);
  const std::uint8_t* data = section.bytes.data();
  const std::uint64_t size = section.bytes.size();
  // At most 16 strings are logged, even though the probe may return up to 64.
  for (std::size_t i = 0; i < strings.size() && i < kDebugStrings; ++i) {
    debug_log("[DWG] auxiliary '%s' string: %s\n", name.c_str(), strings[i].c_str());
  }
  for (const DoublePair& pair : probe_double_pairs(data, size, kDebugPairCap)) {
    debug_log("[DWG] auxiliary '%s' point: %.6f, %.6f\n", name.c_str(), pair.x, pair.y);
  }
  for (const SmallInteger& value : probe_small_integers(data, size, kDebugIntegerCap)) {
    debug_log("[DWG] auxiliary '%s' int: offset=%zu value=%u bytes=%u\n", name.c_str(),
              static_cast<std::size_t>(value.offset), value.value,
              static_cast<unsigned>(value.width));
  }
}

}  // namespace

int aux_marker_rank(const std::string& text) {
  return rank_of_upper(to_upper(text));
}

std::vector<std::string> extract_aux_markers(const std::vector<std::string>& strings,
                                             std::uint64_t cap) {
  std::vector<std::string> markers;
  for (const std::string& text : strings) {
    // Only strings of 3 to 48 bytes are considered; others are skipped before any upper-casing.
    if (text.size() < kMinMarkerLength || text.size() > kMaxMarkerLength) continue;
    const std::string upper = to_upper(text);
    if (rank_of_upper(upper) == kNoRank) continue;
    std::string marker = canonical_marker(text, upper);
    // Duplicates are checked after canonicalising, so different spellings of one known index keep
    // just the first one found.
    if (std::find(markers.begin(), markers.end(), marker) == markers.end()) {
      markers.push_back(std::move(marker));
    }
  }
  std::sort(markers.begin(), markers.end(), marker_before);
  // Capping after the sort keeps the best-ranked markers rather than the first ones found.
  if (markers.size() > cap) markers.resize(static_cast<std::size_t>(cap));
  return markers;
}

void report_auxiliary_sections(DwgVersion, const DwgSections& sections, cad::EntitySink& sink) {
  for (const AuxSection& section : sections.aux_sections) {
    if (!is_selected(section.name)) continue;
    const ByteVector& bytes = section.bytes;
    const auto strings = probe_strings(bytes.data(), bytes.size(), kStringCap, kMinStringLength);
    const auto markers = extract_aux_markers(strings, kMarkerCap);
    // A name containing both ACDS and PROTOTYPE gets the prototype code.
    const char* code = contains(to_upper(section.name), "PROTOTYPE") ? "dwg_acds_prototype_deferred"
                                                                     : "dwg_acds_section_deferred";
    sink.add_diagnostic(
        cad::make_diagnostic(code, "Semantic gap", report_message(section, markers), bytes.size()));
    // Sections with no bytes get the diagnostic but no probe log.
    if (is_debug_enabled() && !bytes.empty()) log_probes(section, strings);
  }
}

}  // namespace dwg
