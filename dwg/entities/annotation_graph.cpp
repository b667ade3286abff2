/*
 * Classifies objects by words in their upper-cased class names and gathers counts, sample strings
 * and the reference graph of annotation objects into CustomAnnotationState. classify_annotation
 * yields the AnnotationKinds that record_annotation_graph dispatches on. Field objects give their
 * T strings, dictionaries and extended records store their strings and handle lists, and
 * annotation objects and line resources sort the handles they reference by the target's looked-up
 * type. Strings come from a BitReader over the main data and handles from the handle stream, and
 * both are capped by fixed read counts.
 */
#include "dwg/entities/annotation_graph.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "dwg/bits/object_type_codes.h"
#include "dwg/container/classes_section.h"
#include "dwg/container/to_upper.h"

namespace dwg {

namespace {

// Caps on reads: strings per field object or graph node, handle references for the graph walk and
// for line resources, and distinct field samples kept across all objects.
constexpr std::uint64_t kFieldStrings = 16;
constexpr std::uint64_t kNodeStrings = 12;
constexpr std::int32_t kGraphAttempts = 48;
constexpr std::int32_t kLineResourceAttempts = 24;
constexpr std::size_t kMaxFieldSamples = 8;

// The tests below run on the upper-cased class name against upper-case words.
bool has(const std::string& upper, const char* word) {
  return upper.find(word) != std::string::npos;
}

bool contains_any(const std::string& upper, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* word) { return has(upper, word); });
}

// Notes and datum targets get proxies unless their class is a template,
// standard, style or context.
bool proxy_candidate(const std::string& upper, const char* word) {
  // For example, with "NOTE": "MYNOTE" is a candidate, but "NOTESTYLE" and "NOTECONTEXT" are not.
  return has(upper, word) && !contains_any(upper, {"TEMPLATE", "STANDARD", "STYLE", "CONTEXT"});
}

void record_fields(const AnnotationInput& input, CustomAnnotationState& state) {
  if (input.kinds.field_list) {
    // Field lists are only counted; they never reach the string sampling below.
    ++state.custom_field_lists;
    return;
  }
  // The finding is of fields read through the string stream, from R2007 on.
  if (!input.kinds.field || !input.r2007) return;
  ++state.custom_field_objects;
  std::vector<std::string>& samples = state.custom_field_samples;
  // The early return skips reading strings altogether once 8 distinct samples are held across all
  // objects.
  if (samples.size() >= kMaxFieldSamples) return;
  for (std::string& text : read_annotation_strings(input.annotation, kFieldStrings)) {
    if (samples.size() >= kMaxFieldSamples) break;
    // A linear duplicate test is enough over at most 8 samples.
    if (std::find(samples.begin(), samples.end(), text) == samples.end()) {
      samples.push_back(std::move(text));
    }
  }
}

void count_context_and_details(const AnnotationKinds& kinds, CustomAnnotationState& state) {
  if (kinds.context_data) ++state.custom_context_data_objects;
  if (kinds.detail_view_style) ++state.custom_detail_view_styles;
  if (kinds.detail_view) ++state.custom_detail_views;
}

// The strings (when any) and the references of a dictionary or an extended
// record.
void record_node(const AnnotationObject& annotation, HandleStringsMap& strings,
                 HandleListMap& refs) {
  const std::uint64_t handle = annotation.object.handle();
  std::vector<std::string> texts = read_annotation_strings(annotation, kNodeStrings);
  // A node with no strings gets no strings entry, while its reference list is stored even when it
  // is empty.
  if (!texts.empty()) strings[handle] = std::move(texts);
  refs[handle] = read_annotation_handles(annotation.object, kGraphAttempts);
}

bool references_graph(const AnnotationKinds& kinds) {
  return kinds.annotation_class || kinds.field || kinds.field_list || kinds.context_data ||
         kinds.detail_view_style || kinds.detail_view;
}

void record_references(const AnnotationInput& input, CustomAnnotationState& state) {
  for (const std::uint64_t handle :
       read_annotation_handles(input.annotation.object, kGraphAttempts)) {
    // Only dictionary and extended-record targets become graph nodes, and a looked-up type of 0
    // counts as unresolved; the sets keep each handle once, and all other types are ignored.
    const std::int32_t type = input.types(handle);
    if (type == kTypeDictionary) {
      state.custom_dictionary_nodes.insert(handle);
    } else if (type == kTypeXrecord) {
      state.custom_xrecord_nodes.insert(handle);
    } else if (type == 0) {
      state.custom_unresolved_refs.insert(handle);
    }
  }
}

void record_line_resources(const AnnotationInput& input, CustomAnnotationState& state) {
  for (const std::uint64_t handle :
       read_annotation_handles(input.annotation.object, kLineResourceAttempts)) {
    const std::int32_t type = input.types(handle);
    if (type == kTypeLine) {
      // The count rises only on the first insertion of a line handle, so it counts distinct lines
      // over all objects, while unresolved references count every occurrence.
      if (state.custom_line_targets.insert(handle).second) ++state.custom_line_resource_refs;
    } else if (type == 0) {
      ++state.custom_line_resource_unresolved_refs;
    }
  }
}

}  // namespace

AnnotationKinds classify_annotation(const std::string& class_name) {
  AnnotationKinds kinds;
  // An empty name leaves every kind false.
  if (class_name.empty()) return kinds;
  const std::string upper = to_upper(class_name);
  kinds.annotation_class =
      contains_any(upper, {"LEADER", "DATUM", "NOTE", "FIELD", "MTEXT", "DIM", "LINERES", "DETAIL",
                           "SECTION", "VIEW", "BALLOON", "CALLOUT"});
  // "FIELDLIST" contains "FIELD", so field excludes field lists: "XFIELDLIST" is only a field
  // list, while "XFIELD" is only a field.
  kinds.field_list = has(upper, "FIELDLIST");
  kinds.field = has(upper, "FIELD") && !kinds.field_list;
  kinds.context_data = has(upper, "CONTEXTDATA");
  kinds.detail_view_style = has(upper, "DETAILVIEWSTYLE");
  // For example, "DETAILVIEWSTYLE" and "DETAILVIEWSTANDARD" are not detail views, but "DETAILVIEW"
  // is.
  kinds.detail_view = has(upper, "DETAIL") && !kinds.detail_view_style && !has(upper, "STANDARD");
  kinds.note_candidate = proxy_candidate(upper, "NOTE");
  kinds.datum_candidate = proxy_candidate(upper, "DATUMTARGET");
  kinds.wipeout = has(upper, "WIPEOUT");
  kinds.line_resource = has(upper, "LINERES");
  return kinds;
}

std::vector<std::string> read_object_strings(const std::uint8_t* data, std::uint64_t size,
                                             std::uint64_t end_bit, std::uint64_t start_bit,
                                             std::uint64_t max_reads) {
  std::vector<std::string> strings;
  // Rejects empty input, an empty or inverted bit range, and end bits above 32 bits, since
  // locate_string_stream takes a 32-bit end.
  if (data == nullptr || size == 0 || end_bit == 0 || start_bit >= end_bit ||
      end_bit > std::numeric_limits<std::uint32_t>::max()) {
    return strings;
  }
  BitReader reader(data, size);
  reader.set_limit(end_bit);
  reader.locate_string_stream(static_cast<std::uint32_t>(end_bit));
  // The seek comes last, so reading starts at start_bit wherever locating the string stream left
  // the reader.
  reader.seek(start_bit);
  for (std::uint64_t i = 0; i < max_reads && !reader.has_error(); ++i) {
    std::string text = reader.read_text();
    if (reader.has_error()) break;
    // Empty and repeated texts still use up a read, so max_reads bounds the reads, not the
    // results.
    if (text.empty() || std::find(strings.begin(), strings.end(), text) != strings.end()) continue;
    strings.push_back(std::move(text));
  }
  return strings;
}

std::vector<std::string> read_annotation_strings(const AnnotationObject& annotation,
                                                 std::uint64_t max_reads) {
  const ObjectView& object = annotation.object;
  return read_object_strings(object.body(), object.body_size(), object.handle_stream_start(),
                             annotation.reader_bit, max_reads);
}

std::vector<std::uint64_t> read_annotation_handles(const ObjectView& object,
                                                   std::int32_t max_attempts) {
  std::vector<std::uint64_t> handles;
  for_each_handle_ref(object, max_attempts, [&](std::int32_t, const HandleRef& ref) {
    // Each reference is resolved against the object's own handle; null references and those
    // resolving to 0 are dropped.
    const std::uint64_t handle = resolve_handle_ref(object.handle(), ref);
    if (!is_null_ref(ref) && handle != 0) handles.push_back(handle);
  });
  return handles;
}

std::string annotation_class_name(const ObjectTypeLookup& types, const DwgSections& sections,
                                  std::uint64_t handle) {
  return class_name_of(sections, types(handle));
}

bool is_graph_node_type(std::int32_t type) {
  return type == kTypeDictionary || type == kTypeXrecord;
}

void record_annotation_graph(const AnnotationInput& input, CustomAnnotationState& state) {
  // Counting runs for every object. Node recording depends on the type code and the reference
  // walks depend on the class kinds, so one object can take several branches.
  record_fields(input, state);
  count_context_and_details(input.kinds, state);
  const std::int32_t type = input.annotation.object.type();
  if (type == kTypeDictionary) {
    record_node(input.annotation, state.custom_dictionary_strings, state.custom_dictionary_refs);
  }
  if (type == kTypeXrecord) {
    record_node(input.annotation, state.custom_xrecord_strings, state.custom_xrecord_refs);
  }
  if (references_graph(input.kinds)) record_references(input, state);
  if (input.kinds.line_resource) record_line_resources(input, state);
}

}  // namespace dwg
