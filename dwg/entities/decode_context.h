#pragma once

#include "cad/post_process_sink.h"
#include "dwg/bits/version_features.h"
#include "dwg/entities/parse_state.h"

namespace dwg {

// What the entity decoders see of one parse: the version, the drawing, the
// dispatch statistics and the classic polylines being assembled.
struct DecodeContext {
  const VersionFeatures& version;
  cad::PostProcessSink& sink;
  DispatchStats& dispatch;
  PolylineAssembly& polylines;
};

}  // namespace dwg
