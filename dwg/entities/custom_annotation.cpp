// Custom annotation objects are not interpreted yet: nothing is recorded or added.
#include "dwg/entities/custom_annotation.h"

namespace dwg {

void decode_custom_annotation(const AnnotationObject&, const VersionFeatures&, const DwgSections&,
                              CustomAnnotationState&, cad::EntitySink&) {}

}  // namespace dwg
