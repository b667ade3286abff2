#pragma once

#include <cstdint>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/entities/entity_dispatcher.h"
#include "dwg/entities/parse_state.h"
#include "tests/support/bit_writer.h"
#include "tests/support/decoder_fixture.h"

namespace testsupport {

// Objects decoded one after another through the dispatcher, sharing one
// parse context (and so its pending polyline). Each template's layer is its
// handle.
struct DispatchRun {
  dwg::DwgVersion version = dwg::DwgVersion::r2000;
  dwg::ParseContext context;
  cad::SceneGraph graph;

  void object(std::int32_t type, std::uint64_t handle, const BitFixture& fixture) {
    BitWriter w;
    fixture(w);
    const std::vector<std::uint8_t> bytes = w.bytes();
    dwg::BitReader reader(bytes.data(), bytes.size());
    reader.set_limit(w.bit_size());
    cad::Entity tmpl;
    tmpl.handle = handle;
    tmpl.layer = static_cast<std::int32_t>(handle);
    const dwg::VersionFeatures features(version);
    dwg::DecodeContext decode{features, graph, context.dispatch, context.pending_polyline};
    dwg::EntityDecoder::decode_entity(reader, type, tmpl, nullptr, decode);
  }
};

}  // namespace testsupport
