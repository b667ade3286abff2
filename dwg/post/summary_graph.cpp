/*
 * Finds and reports the DICTIONARY and XRECORD objects that custom annotation objects reference.
 * close_dictionary_graph grows custom's dictionary and xrecord sets by following the references of
 * the known dictionaries. log_dictionary_graph dumps up to 24 nodes of each set when debug output
 * is on. report_dictionary_graph builds one diagnostic with the node counts, sample strings
 * ordered by class_name_rank, and the number of xrecords that hold strings. The other two
 * functions read the sets that close_dictionary_graph extends, so they include its additions only
 * when called after it.
 */
#include "dwg/post/summary_graph.h"

#include <algorithm>
#include <vector>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/bits/text_samples.h"
#include "dwg/container/to_upper.h"

namespace dwg {

namespace {

constexpr std::size_t kMaxExpanded = 128;
constexpr std::size_t kDumpedNodes = 24;
constexpr std::size_t kDumpedStrings = 8;
constexpr std::size_t kDumpedRefs = 16;
constexpr std::size_t kMaxSamples = 64;
constexpr std::size_t kShownSamples = 6;
constexpr SampleLimits kSampleLimits{40, 37};

// Sorting gives handle order to the dumps, the sampling and the expansion.
std::vector<std::uint64_t> sorted_handles(const HandleSet& set) {
  std::vector<std::uint64_t> handles(set.begin(), set.end());
  std::sort(handles.begin(), handles.end());
  return handles;
}

template <typename Map>
const typename Map::mapped_type* find_entry(const Map& map, std::uint64_t handle) {
  const auto found = map.find(handle);
  return found == map.end() ? nullptr : &found->second;
}

// One node's dump line: its strings, then its references with their types.
void log_node(const char* kind, std::uint64_t handle, const HandleStringsMap& strings,
              const HandleListMap& refs, const SummaryLookup& lookup) {
  std::string line =
      "[DWG] custom_" + std::string(kind) + " handle=" + std::to_string(handle) + " strings=";
  if (const auto* texts = find_entry(strings, handle)) {
    // Up to 8 strings, each quoted with control characters escaped and separated by "|".
    for (std::size_t i = 0; i < texts->size() && i < kDumpedStrings; ++i) {
      line += i == 0 ? "'" : "|'";
      line += escape_controls((*texts)[i]);
      line += "'";
    }
  }
  line += " refs=";
  if (const auto* targets = find_entry(refs, handle)) {
    // Up to 16 references, each shown with the type the lookup gives, which is 0 when unknown.
    for (std::size_t i = 0; i < targets->size() && i < kDumpedRefs; ++i) {
      const std::uint64_t target = (*targets)[i];
      const std::int32_t type = lookup.object_type(target);
      if (i != 0) line += "|";
      line += std::to_string(target) + "(type=" + std::to_string(static_cast<std::uint32_t>(type)) +
              ",class='" + escape_controls(lookup.class_name(type)) + "')";
    }
  }
  debug_log("%s\n", line.c_str());
}

void log_nodes(const char* kind, const HandleSet& nodes, const HandleStringsMap& strings,
               const HandleListMap& refs, const SummaryLookup& lookup) {
  const std::vector<std::uint64_t> handles = sorted_handles(nodes);
  // Only the lowest 24 handles are dumped.
  for (std::size_t i = 0; i < handles.size() && i < kDumpedNodes; ++i) {
    log_node(kind, handles[i], strings, refs, lookup);
  }
}

// Rank first, then plain string order. For example, a FIELD class (rank 1) comes before an
// unranked one (rank 5).
bool sample_before(const std::string& a, const std::string& b) {
  const std::int32_t rank_a = class_name_rank(a);
  const std::int32_t rank_b = class_name_rank(b);
  return rank_a != rank_b ? rank_a < rank_b : a < b;
}

// The distinct strings of the dictionaries in handle order, at most 64, in
// sample order; false in `any` when no dictionary holds a string.
std::vector<std::string> dictionary_samples(const CustomAnnotationState& custom, bool& any) {
  std::vector<std::string> samples;
  any = false;
  for (const std::uint64_t handle : sorted_handles(custom.custom_dictionary_nodes)) {
    const auto* texts = find_entry(custom.custom_dictionary_strings, handle);
    if (texts == nullptr || texts->empty()) continue;
    any = true;
    for (const std::string& text : *texts) {
      // Once 64 samples are held, every later string is skipped, but `any` is still set by later
      // dictionaries.
      if (samples.size() >= kMaxSamples) break;
      if (std::find(samples.begin(), samples.end(), text) == samples.end()) {
        samples.push_back(text);
      }
    }
  }
  // Sorting happens after collecting, so the cap keeps the first 64 distinct strings in handle
  // order, not the best ranked.
  std::sort(samples.begin(), samples.end(), sample_before);
  return samples;
}

std::uint64_t xrecords_with_strings(const CustomAnnotationState& custom) {
  std::uint64_t count = 0;
  // Counts xrecord nodes with at least one string.
  for (const std::uint64_t handle : custom.custom_xrecord_nodes) {
    const auto* texts = find_entry(custom.custom_xrecord_strings, handle);
    if (texts != nullptr && !texts->empty()) ++count;
  }
  return count;
}

}  // namespace

void close_dictionary_graph(CustomAnnotationState& custom, const SummaryLookup& lookup) {
  std::vector<std::uint64_t> work = sorted_handles(custom.custom_dictionary_nodes);
  // The bound reads work.size() each time, so dictionaries found on the way are expanded after the
  // sorted initial ones, in the order found. At most 128 are expanded in all.
  for (std::size_t i = 0; i < work.size() && i < kMaxExpanded; ++i) {
    const auto* refs = find_entry(custom.custom_dictionary_refs, work[i]);
    if (refs == nullptr) continue;
    for (const std::uint64_t ref : *refs) {
      const std::int32_t type = lookup.object_type(ref);
      if (type == kTypeDictionary) {
        // insert().second queues each dictionary only once, so reference cycles end.
        if (custom.custom_dictionary_nodes.insert(ref).second) work.push_back(ref);
      } else if (type == kTypeXrecord) {
        // Xrecords are recorded but never expanded.
        custom.custom_xrecord_nodes.insert(ref);
      }
    }
  }
}

void log_dictionary_graph(const CustomAnnotationState& custom, const SummaryLookup& lookup) {
  if (!is_debug_enabled()) return;
  log_nodes("dictionary", custom.custom_dictionary_nodes, custom.custom_dictionary_strings,
            custom.custom_dictionary_refs, lookup);
  log_nodes("xrecord", custom.custom_xrecord_nodes, custom.custom_xrecord_strings,
            custom.custom_xrecord_refs, lookup);
}

void report_dictionary_graph(const CustomAnnotationState& custom, cad::EntitySink& sink) {
  const std::uint64_t dictionaries = custom.custom_dictionary_nodes.size();
  const std::uint64_t xrecords = custom.custom_xrecord_nodes.size();
  // No diagnostic when both sets are empty.
  if (dictionaries == 0 && xrecords == 0) return;
  std::string message =
      "Custom DWG annotation/detail objects reference DICTIONARY/XRECORD graph nodes "
      "(dictionaries=" +
      std::to_string(dictionaries) + ", xrecords=" + std::to_string(xrecords) + ")";
  bool any_strings = false;
  const std::vector<std::string> samples = dictionary_samples(custom, any_strings);
  // The samples part appears only when some dictionary held a string.
  if (any_strings) {
    message += "; decoded dictionary string samples: ";
    // At most 6 samples are shown.
    append_quoted_samples(message, samples, kShownSamples, ", ", kSampleLimits);
  }
  const std::uint64_t with_strings = xrecords_with_strings(custom);
  if (with_strings != 0)
    message += "; xrecords with decoded strings=" + std::to_string(with_strings);
  message += ". Native dictionary entry semantics are still pending.";
  // The count is the saturated sum of dictionaries and xrecords.
  sink.add_diagnostic(cad::make_diagnostic("custom_annotation_dictionary_graph_identified",
                                           "Handle resolution gap", std::move(message),
                                           saturating_sum(dictionaries, xrecords)));
}

// The first matching table entry wins, in table order. For example, "MLEADERCONTEXT" matches
// CONTEXT and gets 2, not the 4 of MLEADER.
std::int32_t class_name_rank(const std::string& name) {
  struct Rank {
    const char* word;
    std::int32_t rank;
  };
  constexpr Rank kRanks[] = {{"DETAILVIEW", 0}, {"FIELD", 1}, {"MTEXT", 2},  {"CONTEXT", 2},
                             {"ANNOTATION", 3}, {"SCALE", 3}, {"LAYOUT", 4}, {"MLEADER", 4}};
  const std::string upper = to_upper(name);
  for (const Rank& rank : kRanks) {
    if (upper.find(rank.word) != std::string::npos) return rank.rank;
  }
  return 5;
}

}  // namespace dwg
