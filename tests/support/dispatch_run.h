#pragma once

#include <cstdint>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/parse_state.h"
#include "dwg/entities/pending_polyline.h"
#include "tests/support/bit_writer.h"
#include "tests/support/decoder_fixture.h"

namespace testsupport {

// Objects decoded one after another through the dispatcher, sharing one
// parse context (and so its classic polylines). Each template's layer is its
// handle.
struct DispatchRun {
  dwg::DwgVersion version = dwg::DwgVersion::r2000;
  dwg::ParseContext context;
  cad::SceneGraph graph;

  // A header's stream lists no parts here; a vertex, face or SEQEND joins
  // `owner`, as its handle stream would name it.
  void object(std::int32_t type, std::uint64_t handle, const BitFixture& fixture,
              std::uint64_t owner = 0) {
    BitWriter w;
    fixture(w);
    const std::vector<std::uint8_t> bytes = w.bytes();
    dwg::BitReader reader(bytes.data(), bytes.size());
    reader.set_limit(w.bit_size());
    cad::Entity tmpl;
    tmpl.handle = handle;
    tmpl.type_code = type;
    tmpl.layer = static_cast<std::int32_t>(handle);
    const dwg::VersionFeatures features(version);
    dwg::DecodeContext decode{features, graph, context.dispatch, context.polylines};
    dwg::EntityDecoder::decode_entity(reader, type, tmpl, nullptr, decode);
    if (dwg::PendingPolyline* header = dwg::find_pending_polyline(context.polylines, handle)) {
      header->parts_known = true;
    }
    if (dwg::is_polyline_part(type)) {
      dwg::place_polyline_part(context.polylines, type, handle, owner, graph, context.dispatch);
    }
  }

  // Ends the run as the end of the object loop does.
  void finish() { dwg::finish_polylines(context.polylines, graph, context.dispatch); }
};

}  // namespace testsupport
