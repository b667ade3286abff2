#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dwg/bits/bit_reader.h"
#include "dwg/container/dwg_sections.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/custom_annotation.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// What an object's class name says it is (case-insensitive word tests).
struct AnnotationKinds {
  bool annotation_class = false;  // a class of notes, leaders, datums, fields, views ...
  bool field_list = false;
  bool field = false;
  bool context_data = false;
  bool detail_view_style = false;
  bool detail_view = false;
  bool note_candidate = false;   // a note that may get a proxy
  bool datum_candidate = false;  // a datum target that may get a proxy
  bool wipeout = false;
  bool line_resource = false;
};

AnnotationKinds classify_annotation(const std::string& class_name);

// The types record_annotation_graph reads without a class: dictionaries and
// extended records.
bool is_graph_node_type(std::int32_t type);

// One annotation object with its class, its kinds and the type lookup.
struct AnnotationInput {
  const AnnotationObject& annotation;
  const std::string& class_name;
  const AnnotationKinds& kinds;
  bool r2007;
  const DwgSections& sections;
  const ObjectTypeLookup& types;
};

// Up to `max_reads` distinct non-empty T strings read from `start_bit`, the
// main data ending at `end_bit` (through the string stream from R2007 on);
// reading stops at the first error.
std::vector<std::string> read_object_strings(const std::uint8_t* data, std::uint64_t size,
                                             std::uint64_t end_bit, std::uint64_t start_bit,
                                             std::uint64_t max_reads);

// read_object_strings from the main reader's position after the common data
// to the end of the main data.
std::vector<std::string> read_annotation_strings(const AnnotationObject& annotation,
                                                 std::uint64_t max_reads);

// Calls visit(attempt, reference) for at most `max_attempts` references of
// the object's handle stream, stopping at the reader's first error; nothing
// when the stream is not usable.
template <typename Visit>
void for_each_handle_ref(const ObjectView& object, std::int32_t max_attempts, Visit visit) {
  if (!object.handle_stream_usable()) return;
  BitReader reader = object.handle_stream();
  for (std::int32_t attempt = 0; attempt < max_attempts && !reader.has_error(); ++attempt) {
    const HandleRef ref = reader.read_handle();
    if (reader.has_error()) return;
    visit(attempt, ref);
  }
}

// The absolute handles of the object's handle stream, from at most
// `max_attempts` references; null ones and those resolving to 0 are dropped.
// Empty when the stream is not usable.
std::vector<std::uint64_t> read_annotation_handles(const ObjectView& object,
                                                   std::int32_t max_attempts);

// The DXF class name of the object with `handle`; empty when its type is
// unknown or fixed.
std::string annotation_class_name(const ObjectTypeLookup& types, const DwgSections& sections,
                                  std::uint64_t handle);

// Counts fields, context and detail objects, records the strings and
// references of dictionaries and extended records, the graph nodes that
// annotation objects reference and the lines of line resources.
void record_annotation_graph(const AnnotationInput& input, CustomAnnotationState& state);

// With the debug switch on: sample dumps and the handle references of
// annotation objects.
void log_annotation_object(const AnnotationInput& input, CustomAnnotationState& state);

}  // namespace dwg
