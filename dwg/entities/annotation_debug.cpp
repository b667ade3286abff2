// Debug dumps of custom annotation objects; file strings are escaped.
#include <cstdarg>
#include <cstdio>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/text_samples.h"
#include "dwg/container/raw_probes.h"
#include "dwg/container/to_upper.h"
#include "dwg/entities/annotation_graph.h"

namespace dwg {

namespace {

// Each type code gets this many full sample dumps, and datum-target classes get the larger limit.
constexpr std::uint64_t kSampleLimit = 3;
constexpr std::uint64_t kDatumSampleLimit = 40;
// Caps on the handle references logged and the T strings read for each object.
constexpr std::int32_t kLoggedHandles = 24;
constexpr std::uint64_t kObjectStrings = 12;

void append_format(std::string& out, const char* format, ...) DWG_PRINTF_FORMAT(2, 3);

// Formats twice: first a measuring vsnprintf on a copy, because one va_list cannot be consumed
// twice, then a write into the grown string. The extra byte holds the terminating null and is cut
// off again. A zero or negative length (empty output or an encoding error) appends nothing.
void append_format(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    const std::size_t old_size = out.size();
    out.resize(old_size + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data() + old_size, static_cast<std::size_t>(length) + 1, format, args);
    out.resize(old_size + static_cast<std::size_t>(length));
  }
  va_end(args);
}

const char* separator(std::size_t index) {
  // Puts "|" before every element except the first.
  return index == 0 ? "" : "|";
}

void append_strings(std::string& line, const std::vector<std::string>& strings) {
  for (std::size_t i = 0; i < strings.size(); ++i) {
    line += separator(i);
    // Quoting and escaping keep control bytes from the file from breaking the log line.
    line += '\'' + escape_controls(strings[i]) + '\'';
  }
}

// Logs one line per sampled object: sizes, up to 4 strings of at least 4 bytes, and up to 20
// coordinate-like pairs from the body. handle_bits counts the bits from the handle stream start
// onward, and it is 0 when that start is not below the bit size.
void log_sample(const AnnotationInput& input) {
  const ObjectView& object = input.annotation.object;
  const std::uint64_t start = object.handle_stream_start();
  std::string line;
  append_format(
      line,
      "[DWG] custom_annotation_sample type=%u class='%s' handle=%llu graphic=%u "
      "bytes=%zu main_bits=%zu handle_bits=%zu reader_bit=%zu strings=",
      static_cast<unsigned>(object.type()), escape_controls(input.class_name).c_str(),
      static_cast<unsigned long long>(object.handle()), input.annotation.graphic ? 1u : 0u,
      static_cast<std::size_t>(object.size_bytes()), static_cast<std::size_t>(start),
      static_cast<std::size_t>(object.size_bits() > start ? object.size_bits() - start : 0),
      static_cast<std::size_t>(input.annotation.reader_bit));
  append_strings(line, probe_strings(object.body(), object.body_size(), 4, 4));
  line += " points=";
  const std::vector<DoublePair> pairs = probe_double_pairs(object.body(), object.body_size(), 20);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    append_format(line, "%s(%.3f,%.3f)", separator(i), pairs[i].x, pairs[i].y);
  }
  debug_log("%s\n", line.c_str());
}

// Writes three lines for a datum target: strings of length 1 and up (at most 24), up to 24 double
// pairs with their body offsets, and up to 80 values from 1 to 99 printed as offset:value/width.
void log_datum_probes(const ObjectView& object) {
  const auto h = static_cast<unsigned long long>(object.handle());
  std::string line;
  append_format(line, "[DWG] datumtarget_strings handle=%llu values=", h);
  append_strings(line, probe_strings(object.body(), object.body_size(), 24, 1));
  debug_log("%s\n", line.c_str());
  line.clear();
  append_format(line, "[DWG] datumtarget_probe handle=%llu point_offsets=", h);
  const std::vector<OffsetDoublePair> pairs =
      probe_double_pairs_at(object.body(), object.body_size(), 24);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    append_format(line, "%s%zu:(%.3f,%.3f)", separator(i),
                  static_cast<std::size_t>(pairs[i].offset), pairs[i].x, pairs[i].y);
  }
  debug_log("%s\n", line.c_str());
  line.clear();
  append_format(line, "[DWG] datumtarget_ints handle=%llu values=", h);
  const std::vector<SmallInteger> ints =
      probe_small_integers(object.body(), object.body_size(), 80);
  for (std::size_t i = 0; i < ints.size(); ++i) {
    append_format(line, "%s%zu:%u/%u", separator(i), static_cast<std::size_t>(ints[i].offset),
                  static_cast<unsigned>(ints[i].value), static_cast<unsigned>(ints[i].width));
  }
  debug_log("%s\n", line.c_str());
}

// Writes one line per string source, tagged with the kind, the escaped class name and the object's
// handle.
void log_strings(const char* kind, const AnnotationInput& input,
                 const std::vector<std::string>& strings) {
  std::string line;
  append_format(line, "[DWG] %s class='%s' handle=%llu values=", kind,
                escape_controls(input.class_name).c_str(),
                static_cast<unsigned long long>(input.annotation.object.handle()));
  append_strings(line, strings);
  debug_log("%s\n", line.c_str());
}

void log_field_strings(const AnnotationInput& input) {
  const ObjectView& object = input.annotation.object;
  log_strings("custom_short_strings", input,
              probe_strings(object.body(), object.body_size(), 24, 1));
  // T strings are read only from R2007 on and only with a nonzero handle stream start, because
  // read_object_strings returns nothing for an end bit of 0.
  if (!input.r2007 || object.handle_stream_start() == 0) return;
  log_strings("custom_t_strings", input, read_annotation_strings(input.annotation, kObjectStrings));
}

void log_handles(const AnnotationInput& input) {
  const ObjectView& object = input.annotation.object;
  std::string line;
  append_format(line, "[DWG] annotation_handles class='%s' handle=%llu refs=",
                escape_controls(input.class_name).c_str(),
                static_cast<unsigned long long>(object.handle()));
  // Null references print as 0 with code 0; all others are resolved against the object's own
  // handle and shown with the target's looked-up type and class name.
  for_each_handle_ref(object, kLoggedHandles, [&](std::int32_t attempt, const HandleRef& ref) {
    if (is_null_ref(ref)) {
      append_format(line, "%s%d:0(code=0)", separator(static_cast<std::size_t>(attempt)), attempt);
      return;
    }
    const std::uint64_t target = resolve_handle_ref(object.handle(), ref);
    const std::int32_t type = input.types(target);
    append_format(
        line, "%s%d:%llu(code=%u,obj=%u,type='%s')", separator(static_cast<std::size_t>(attempt)),
        attempt, static_cast<unsigned long long>(target), static_cast<unsigned>(ref.code),
        static_cast<unsigned>(type),
        escape_controls(annotation_class_name(input.types, input.sections, target)).c_str());
  });
  debug_log("%s\n", line.c_str());
}

}  // namespace

// Only runs with debug enabled and for annotation classes. The counter in state is keyed by object
// type, so only the first few objects of each type are dumped. Handles are logged for every
// qualifying object whose handle stream is usable, with no limit.
void log_annotation_object(const AnnotationInput& input, CustomAnnotationState& state) {
  if (!is_debug_enabled() || !input.kinds.annotation_class) return;
  const ObjectView& object = input.annotation.object;
  const bool datum = contains_no_case(input.class_name, "DATUMTARGET");
  std::uint64_t& samples = state.custom_sample_counts[object.type()];
  // A DATUMTARGET class allows 40 dumps per type and any other class allows 3; the counter rises
  // only while it is below its limit.
  if (samples < (datum ? kDatumSampleLimit : kSampleLimit)) {
    ++samples;
    log_sample(input);
    if (datum) log_datum_probes(object);
    // A FIELDLIST name also matches "FIELD", so field lists get their strings logged as well.
    if (contains_no_case(input.class_name, "FIELD") ||
        contains_no_case(input.class_name, "CONTEXTDATA")) {
      log_field_strings(input);
    }
  }
  if (object.handle_stream_usable()) log_handles(input);
}

}  // namespace dwg
