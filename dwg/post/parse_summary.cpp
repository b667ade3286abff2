/*
 * Turns the object loop's counters and custom-object state into sink diagnostics and debug-log
 * lines. report_parse_summary is the only entry and runs a fixed sequence: frozen-layer and
 * framing findings first, then close_dictionary_graph ahead of both the logging and the reporting
 * of the dictionary graph, then offset, proxy, field and graph-gap findings, and last the per-type
 * log and annotation class report. A single SummaryLookup, built from the parser state and
 * counters, supplies the version name and type lookups that the helpers share. The log_ helpers
 * only write debug lines, while the report_ helpers add diagnostics and may also log.
 */
#include "dwg/post/parse_summary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/bits/text_samples.h"
#include "dwg/post/summary_classes.h"
#include "dwg/post/summary_graph.h"
#include "dwg/post/summary_support.h"

namespace dwg {

namespace {

// Limits handed to append_quoted_samples when FIELD string samples are quoted into the field
// diagnostic.
constexpr SampleLimits kFieldSampleLimits{48, 45};

void report_viewport_frozen_layers(const LoopCounters& counters, const SummaryLookup& lookup,
                                   cad::EntitySink& sink) {
  // Nothing is reported when no VIEWPORT referenced a frozen layer; the diagnostic counts
  // references, while the number of viewports reaches only the debug line.
  if (counters.viewport_frozen_layer_refs == 0) return;
  cad::Diagnostic diagnostic = cad::make_diagnostic(
      "dwg_viewport_frozen_layers_decoded", "Semantic gap",
      "DWG VIEWPORT handle streams reference per-viewport frozen layer handles. They are stored "
      "on Viewport metadata, but the renderer does not yet apply layout-viewport layer overrides "
      "while viewport projection remains diagnostic-only.",
      counters.viewport_frozen_layer_refs, lookup.version_name(), "VIEWPORT/LAYER");
  // make_diagnostic is given no object type here, so it is set afterwards to tie the finding to
  // the VIEWPORT code.
  diagnostic.object_type = kTypeViewport;
  sink.add_diagnostic(std::move(diagnostic));
  debug_log("[DWG] viewport frozen layers decoded: refs=%zu viewports=%zu\n",
            static_cast<std::size_t>(counters.viewport_frozen_layer_refs),
            static_cast<std::size_t>(counters.viewports_with_frozen_layers));
}

// The entity of each line-resource target, the latest one for a handle that
// produced several; only debug lines use it.
void log_line_resources(const ParseContext& context, const cad::PostProcessSink& sink) {
  const HandleSet& targets = context.custom.custom_line_targets;
  // Skips the map build and the entity walk when debug output is off, since the results feed
  // debug_log only.
  if (!is_debug_enabled() || targets.empty()) return;
  std::unordered_map<std::uint64_t, std::uint64_t> entity_of_target;
  const std::vector<cad::Entity>& entities = sink.entities();
  // In ascending index order, so the latest entity of a handle stays.
  context.references.entity_handles.for_each(entities.size(),
                                             [&](std::size_t entity, std::uint64_t handle) {
                                               // Handles that are not targets are ignored, so the
                                               // map holds at most one entry per target.
                                               if (targets.count(handle) != 0)
                                                 entity_of_target[handle] = entity;
                                             });
  // Sorting a copy of the set's handles keeps the order of the debug lines independent of hash
  // order.
  std::vector<std::uint64_t> handles(targets.begin(), targets.end());
  std::sort(handles.begin(), handles.end());
  std::size_t found = 0;
  std::size_t in_block = 0;
  for (const std::uint64_t handle : handles) {
    const auto entry = entity_of_target.find(handle);
    // Targets that no entity produced are skipped and left out of found; the bound check guards
    // the vector index.
    if (entry == entity_of_target.end() || entry->second >= entities.size()) continue;
    const cad::Entity& entity = entities[static_cast<std::size_t>(entry->second)];
    ++found;
    if (entity.in_block) ++in_block;
    debug_log("[DWG] lineres target line handle=%llu entity=%zu in_block=%u space=%u layer=%d\n",
              static_cast<unsigned long long>(handle), static_cast<std::size_t>(entry->second),
              entity.in_block ? 1u : 0u, static_cast<unsigned>(entity.space), entity.layer);
  }
  // refs counts every target while entities counts only the resolved ones, so their difference is
  // the number of targets with no entity.
  debug_log("[DWG] line resources: refs=%zu entities=%zu in_block=%zu\n", targets.size(), found,
            in_block);
}

void log_framing(const LoopCounters& counters, const ParserState& state) {
  // Logged only when the object map had an invalid offset, whether or not it was recovered.
  if (counters.offsets_recovered != 0 || counters.offsets_unrecovered != 0) {
    // A null locator logs zero scans instead of dereferencing.
    const std::uint64_t scans = state.locator != nullptr ? state.locator->scan_count : 0;
    debug_log("[DWG] object-map recovery: recovered=%zu unrecovered=%zu scans=%zu\n",
              static_cast<std::size_t>(counters.offsets_recovered),
              static_cast<std::size_t>(counters.offsets_unrecovered),
              static_cast<std::size_t>(scans));
  }
  if (counters.self_handle_mismatches != 0) {
    debug_log("[DWG] object-map self mismatches: %zu\n",
              static_cast<std::size_t>(counters.self_handle_mismatches));
  }
  if (counters.r2007_self_handle_recoveries != 0) {
    debug_log("[DWG] R2007 primary self-handle recoveries: %zu\n",
              static_cast<std::size_t>(counters.r2007_self_handle_recoveries));
  }
}

void report_framing_invalid(const LoopCounters& counters, const SummaryLookup& lookup,
                            cad::EntitySink& sink) {
  // No log line and no diagnostic when every declared handle stream fit inside its object
  // boundary.
  if (counters.framing_invalid_count == 0) return;
  debug_log("[DWG] invalid handle stream framing: %zu\n",
            static_cast<std::size_t>(counters.framing_invalid_count));
  sink.add_diagnostic(cad::make_diagnostic(
      "dwg_handle_stream_framing_invalid", "Object framing gap",
      "One or more DWG objects declared a handle stream outside the prepared object boundary; "
      "those objects were parsed with a conservative no-handle-stream fallback.",
      counters.framing_invalid_count, lookup.version_name(), "PreparedObject"));
}

void report_offsets(const LoopCounters& counters, cad::EntitySink& sink) {
  // Recovered and unrecovered offsets are separate findings with separate counts, both taken from
  // the same loop counters that log_framing printed.
  add_counted(sink, {{"dwg_object_map_offset_recovered", "Parse gap",
                      "One or more DWG Object Map offsets were invalid and recovered by matching "
                      "the object's own handle.",
                      counters.offsets_recovered},
                     {"dwg_object_map_offset_invalid", "Parse gap",
                      "One or more DWG Object Map offsets were invalid and could not be recovered "
                      "without ambiguity.",
                      counters.offsets_unrecovered}});
}

// The datum label finding follows the datum proxies even with no labels.
void report_proxies(const CustomAnnotationState& custom, cad::EntitySink& sink) {
  // The three proxy kinds each get their own finding code and count.
  add_counted(sink, {{"custom_annotation_text_fallback", "Render gap",
                      "Text was recovered from custom DWG annotation objects using a conservative "
                      "proxy-text fallback; native object geometry is still pending.",
                      custom.custom_text_fallbacks},
                     {"custom_note_leader_proxy", "Render gap",
                      "Leader geometry was recovered from custom DWG note objects using "
                      "conservative proxy linework.",
                      custom.custom_note_leader_proxies},
                     {"custom_datum_target_proxy", "Render gap",
                      "Datum/callout leader geometry was recovered from custom DWG annotation "
                      "objects using conservative proxy lines and bubbles.",
                      custom.custom_datum_target_proxies}});
  if (custom.custom_datum_target_proxies != 0) {
    // Unlike the framing and frozen-layer findings, this call passes no version name or area.
    sink.add_diagnostic(cad::make_diagnostic(
        "custom_datum_target_label_proxy", "Semantic gap",
        "Datum/callout bubble labels were emitted as deterministic ordinal proxies because no "
        "stable native label field has been identified in the DWG custom object payload yet.",
        custom.custom_datum_target_labels));
  }
  // The resolved and unresolved line-resource references are reported as two findings under
  // separate categories.
  add_counted(sink, {{"ctx.custom_line_resource_refs", "Semantic gap",
                      "AutoCAD Mechanical line resource objects referenced ordinary LINE "
                      "entities; referenced geometry was tracked to avoid treating the resource "
                      "object as standalone geometry.",
                      custom.custom_line_resource_refs},
                     {"ctx.custom_line_resource_unresolved_refs", "Parse gap",
                      "AutoCAD Mechanical line resource objects referenced handles that are not "
                      "resolved to known DWG objects yet.",
                      custom.custom_line_resource_unresolved_refs}});
}

void report_fields(const CustomAnnotationState& custom, cad::EntitySink& sink) {
  // Built directly rather than through add_counted because the message is assembled at run time
  // from the samples.
  if (custom.custom_field_objects != 0) {
    std::string message = "DWG FIELD objects were decoded through the R2007+ string stream";
    // With no samples the message goes straight from the base sentence to the closing one; with
    // samples it reads base, "; samples: ", the quoted list, then the closing sentence.
    if (!custom.custom_field_samples.empty()) {
      message += "; samples: ";
      // Every collected sample is offered, since the count passed is the list's size;
      // kFieldSampleLimits governs how they are cut.
      append_quoted_samples(message, custom.custom_field_samples,
                            custom.custom_field_samples.size(), ", ", kFieldSampleLimits);
    }
    message += ". FIELD evaluation and Mechanical label binding are still pending.";
    sink.add_diagnostic(cad::make_diagnostic("custom_field_string_stream_decoded", "Semantic gap",
                                             std::move(message), custom.custom_field_objects));
  }
  add_counted(sink,
              {{"custom_field_context_graph_identified", "Handle resolution gap",
                "DWG FIELDLIST/MTEXT context objects were identified in the custom "
                "annotation handle graph.",
                saturating_sum(custom.custom_field_lists, custom.custom_context_data_objects)}});
}

void report_graph_gaps(const CustomAnnotationState& custom, cad::EntitySink& sink) {
  add_counted(sink,
              {{"custom_annotation_graph_unresolved_refs", "Handle resolution gap",
                "Custom DWG annotation/detail objects reference handles that do not resolve "
                "to known DWG objects yet.",
                custom.custom_unresolved_refs.size()},
               {"mechanical_detail_view_graph_identified", "Custom object semantic gap",
                "AutoCAD Mechanical detail-view style/custom objects were identified; "
                "native crop/frame parameters still need semantic decoding, so visual "
                "detail frames may use fallback proxies.",
                saturating_sum(custom.custom_detail_view_styles, custom.custom_detail_views)}});
}

}  // namespace

void report_parse_summary(const ParserState& state, ParseContext& context,
                          cad::PostProcessSink& sink) {
  const LoopCounters& counters = context.counters;
  const SummaryLookup lookup(state, counters);
  // Logged on every call when debug output is on, even when all three counts are zero.
  debug_log("[DWG] parse_objects: %zu graphic, %zu non-graphic, %zu errors\n",
            static_cast<std::size_t>(counters.graphic_count),
            static_cast<std::size_t>(counters.non_graphic_count),
            static_cast<std::size_t>(counters.error_count));
  report_viewport_frozen_layers(counters, lookup, sink);
  // Needs the PostProcessSink's entity list, while the report helpers take only the diagnostic
  // sink.
  log_line_resources(context, sink);
  log_framing(counters, state);
  report_framing_invalid(counters, lookup, sink);
  if (counters.string_streams_prepared != 0) {
    debug_log("[DWG] prepared string streams: %zu\n",
              static_cast<std::size_t>(counters.string_streams_prepared));
  }
  // Must run before the dictionary graph is logged and reported, since both read the graph it
  // leaves in context.custom.
  close_dictionary_graph(context.custom, lookup);
  log_dictionary_graph(context.custom, lookup);
  report_offsets(counters, sink);
  report_proxies(context.custom, sink);
  report_fields(context.custom, sink);
  report_dictionary_graph(context.custom, sink);
  report_graph_gaps(context.custom, sink);
  // Both final steps read objects_by_type; the class report also takes the custom state and the
  // sink.
  log_object_types(counters.objects_by_type, lookup);
  report_annotation_classes(counters.objects_by_type, context.custom, lookup, sink);
}

}  // namespace dwg
