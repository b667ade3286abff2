#pragma once

#include <cstdint>
#include <string>

#include "cad/entity_sink.h"
#include "dwg/entities/parse_state.h"
#include "dwg/post/summary_support.h"

namespace dwg {

// Adds the dictionaries and extended records that the known dictionaries
// reference, expanding at most 128 dictionaries in handle order.
void close_dictionary_graph(CustomAnnotationState& custom, const SummaryLookup& lookup);

// Debug dumps of the dictionary and extended-record nodes, by handle.
void log_dictionary_graph(const CustomAnnotationState& custom, const SummaryLookup& lookup);

// The diagnostic of the dictionary graph, with samples of its strings.
void report_dictionary_graph(const CustomAnnotationState& custom, cad::EntitySink& sink);

// Order of class-name samples: 0 DETAILVIEW, 1 FIELD, 2 MTEXT or CONTEXT,
// 3 ANNOTATION or SCALE, 4 LAYOUT or MLEADER, 5 anything else (any case).
std::int32_t class_name_rank(const std::string& name);

}  // namespace dwg
