/*
 * Turns the object counts per type into debug lines and diagnostics about custom annotation
 * classes. Both entry points first order the counts by type number. log_object_types then
 * stable-sorts by count, so ties stay in type order. report_annotation_classes passes each named
 * class through classify, which adds its count to one of three totals or drops it, and then adds
 * one diagnostic per non-empty group. Totals are added with saturating_sum, so they stop at the
 * largest value rather than wrapping.
 */
#include "dwg/post/summary_classes.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/text_samples.h"
#include "dwg/container/to_upper.h"

namespace dwg {

namespace {

// The most types log_object_types writes.
constexpr std::size_t kLoggedTypes = 40;
// The most classes named in the unsupported message.
constexpr std::size_t kShownClasses = 6;

using TypeCount = std::pair<std::int32_t, std::uint64_t>;

struct ClassCount {
  std::string name;
  std::uint64_t count = 0;
};

// The three groups classify fills, plus the classes listed for the unsupported message.
struct ClassTotals {
  std::vector<ClassCount> unsupported;
  std::uint64_t unsupported_total = 0;
  std::uint64_t support_total = 0;
  std::uint64_t notes_without_text = 0;
};

// Case-insensitive substring test against each word.
bool contains_any(const std::string& name, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* word) { return contains_no_case(name, word); });
}

bool is_support_style(const std::string& name) {
  return contains_any(name, {"TEMPLATE", "STANDARD", "STYLE", "CONTEXT"});
}

std::vector<TypeCount> by_type(const TypeCountMap& objects_by_type) {
  std::vector<TypeCount> entries(objects_by_type.begin(), objects_by_type.end());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The order of tests decides the group. For example, "NOTESTYLE" contains NOTE but is a support
// style, so it goes to support_total rather than the notes.
void classify(const std::string& name, std::uint64_t count, const CustomAnnotationState& custom,
              ClassTotals& totals) {
  // Names with none of these words are dropped.
  if (!contains_any(name, {"LEADER", "DATUM", "NOTE", "FIELD", "MTEXT", "DIM", "DETAIL", "SECTION",
                           "VIEW", "BALLOON", "CALLOUT"})) {
    return;
  }
  // Datum targets became proxies.
  if (custom.custom_datum_target_proxies != 0 && contains_no_case(name, "DATUMTARGET") &&
      !is_support_style(name)) {
    return;
  }
  if (contains_no_case(name, "NOTE") && !is_support_style(name)) {
    // The text fallbacks are subtracted per class. For example, count 10 with 4 fallbacks adds 6,
    // while a count at or below the fallbacks adds nothing.
    if (count > custom.custom_text_fallbacks) {
      totals.notes_without_text =
          saturating_sum(totals.notes_without_text, count - custom.custom_text_fallbacks);
    }
    return;
  }
  // FIELD and STD names count as support even without a style word.
  if (is_support_style(name) || contains_any(name, {"FIELD", "STD"})) {
    totals.support_total = saturating_sum(totals.support_total, count);
    return;
  }
  // Anything left over that is annotation-like is unsupported and named in the message.
  totals.unsupported.push_back({name, count});
  totals.unsupported_total = saturating_sum(totals.unsupported_total, count);
}

// Sorted by count, largest first, with ties by name. With 7 classes, 6 are shown as name(count)
// followed by ", ...".
std::string unsupported_message(std::vector<ClassCount> classes) {
  std::stable_sort(classes.begin(), classes.end(), [](const ClassCount& a, const ClassCount& b) {
    return a.count != b.count ? a.count > b.count : a.name < b.name;
  });
  std::string message =
      "DWG custom annotation/mechanical objects are present but not fully rendered: ";
  for (std::size_t i = 0; i < classes.size() && i < kShownClasses; ++i) {
    if (i != 0) message += ", ";
    message += classes[i].name + "(" + std::to_string(classes[i].count) + ")";
  }
  if (classes.size() > kShownClasses) message += ", ...";
  message += ".";
  return message;
}

}  // namespace

void log_object_types(const TypeCountMap& objects_by_type, const SummaryLookup& lookup) {
  // Nothing is sorted or built when debug output is off.
  if (!is_debug_enabled()) return;
  std::vector<TypeCount> entries = by_type(objects_by_type);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TypeCount& a, const TypeCount& b) { return a.second > b.second; });
  for (std::size_t i = 0; i < entries.size() && i < kLoggedTypes; ++i) {
    const auto [type, count] = entries[i];
    debug_log("[DWG] object_type type=%u count=%zu class='%s'\n", static_cast<unsigned>(type),
              static_cast<std::size_t>(count), escape_controls(lookup.class_name(type)).c_str());
  }
}

void report_annotation_classes(const TypeCountMap& objects_by_type,
                               const CustomAnnotationState& custom, const SummaryLookup& lookup,
                               cad::EntitySink& sink) {
  ClassTotals totals;
  for (const auto& [type, count] : by_type(objects_by_type)) {
    const std::string& name = lookup.class_name(type);
    // Classes with an empty name are skipped.
    if (!name.empty()) classify(name, count, custom, totals);
  }
  if (!totals.unsupported.empty()) {
    sink.add_diagnostic(cad::make_diagnostic("unsupported_custom_annotation_objects", "Parse gap",
                                             unsupported_message(std::move(totals.unsupported)),
                                             totals.unsupported_total));
  }
  // add_counted skips a group whose total is 0.
  add_counted(sink, {{"custom_annotation_support_objects_deferred", "Semantic gap",
                      "Custom annotation support/style/context/field objects were identified but "
                      "are not standalone render entities.",
                      totals.support_total},
                     {"custom_note_text_unresolved", "Parse gap",
                      "One or more custom note objects did not expose a stable text payload for "
                      "proxy text recovery.",
                      totals.notes_without_text}});
}

}  // namespace dwg
