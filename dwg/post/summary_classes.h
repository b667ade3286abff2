#pragma once

#include "cad/entity_sink.h"
#include "dwg/entities/parse_state.h"
#include "dwg/post/summary_support.h"

namespace dwg {

// Debug lines of the object counts by type: the 40 most frequent, ties by type.
void log_object_types(const TypeCountMap& objects_by_type, const SummaryLookup& lookup);

// Sorts the annotation-like classes into unsupported ones, support objects
// and notes without text, and reports each group that is not empty.
void report_annotation_classes(const TypeCountMap& objects_by_type,
                               const CustomAnnotationState& custom, const SummaryLookup& lookup,
                               cad::EntitySink& sink);

}  // namespace dwg
