/*
 * Runs the post-processing stages over one shared PostInputs in a fixed order: inserts and
 * attributes are resolved before spaces are assigned, then the reference, text style, defpoints,
 * viewport target and plot style steps follow.
 */
#include "dwg/post/post_process.h"

#include "dwg/post/entity_corrections.h"
#include "dwg/post/insert_attributes.h"
#include "dwg/post/post_inputs.h"
#include "dwg/post/reference_report.h"
#include "dwg/post/space_assignment.h"
#include "dwg/post/viewport_targets.h"

namespace dwg {

void post_process_objects(const ParserState& state, ParseContext& context,
                          cad::PostProcessSink& sink) {
  PostInputs inputs(state, context, sink);
  resolve_inserts_and_attributes(inputs);
  assign_spaces(inputs);
  report_external_references(inputs);
  apply_default_text_style(inputs);
  keep_defpoints_in_dimension_blocks(inputs);
  correct_viewport_targets(inputs);
  report_plot_style_table(inputs);
}

}  // namespace dwg
