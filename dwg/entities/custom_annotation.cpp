/*
 * Handles one class-based annotation object: it looks up the object's class name, classifies it,
 * records its handle graph and logs it, then adds note, datum target or wipeout proxies depending
 * on its kinds.
 */
#include "dwg/entities/custom_annotation.h"

#include "dwg/container/classes_section.h"
#include "dwg/entities/annotation_graph.h"
#include "dwg/entities/annotation_proxies.h"

namespace dwg {

void decode_custom_annotation(const AnnotationObject& annotation, const VersionFeatures& version,
                              const DwgSections& sections, const ObjectTypeLookup& types,
                              CustomAnnotationState& state, cad::EntitySink& sink) {
  const std::string& class_name = class_name_of(sections, annotation.object.type());
  // Without a class an object has no kinds: only the graph's nodes matter.
  if (class_name.empty() && !is_graph_node_type(annotation.object.type())) return;
  const AnnotationKinds kinds = classify_annotation(class_name);
  const AnnotationInput input{annotation, class_name, kinds, version.from_r2007, sections, types};
  // The graph is recorded and logged before any proxy is added, including for objects that get no
  // proxy.
  record_annotation_graph(input, state);
  log_annotation_object(input, state);
  // Note and datum proxies are made only for non-graphic objects; a wipeout proxy is added for
  // graphic ones as well.
  if (!annotation.graphic) {
    if (kinds.note_candidate) add_note_proxy(annotation, state, sink);
    if (kinds.datum_candidate) add_datum_proxy(annotation, state, sink);
  }
  if (kinds.wipeout) add_wipeout_proxy(annotation, sink);
}

}  // namespace dwg
