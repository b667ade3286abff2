#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/entities/entity_dispatcher.h"
#include "tests/support/bit_writer.h"
#include "tests/support/decoder_fixture.h"

namespace testsupport {

// The template entity the decoder tests start from.
inline cad::Entity decoder_template() {
  cad::Entity tmpl;
  tmpl.handle = 0x2A0;
  tmpl.layer = 4;
  return tmpl;
}

using DecodedGraph = std::unique_ptr<cad::SceneGraph>;

// Runs `decode` on the fixture's bits (less `cut_bits` at the end) and
// returns the drawing it added to.
template <typename Decode>
DecodedGraph decode_into_graph(const BitFixture& fixture, Decode decode,
                               std::uint64_t cut_bits = 0) {
  BitWriter w;
  fixture(w);
  const std::vector<std::uint8_t> bytes = w.bytes();
  dwg::BitReader reader(bytes.data(), bytes.size());
  reader.set_limit(w.bit_size() > cut_bits ? w.bit_size() - cut_bits : 1);
  auto graph = std::make_unique<cad::SceneGraph>();
  dwg::EntityDecoder decoder(reader);
  decode(decoder, decoder_template(), *graph);
  return graph;
}

// decode_into_graph with a decoder that takes the version only.
inline DecodedGraph decode_with(DecoderMethod method, const BitFixture& fixture,
                                dwg::DwgVersion version, std::uint64_t cut_bits = 0) {
  return decode_into_graph(
      fixture,
      [&](dwg::EntityDecoder& d, const cad::Entity& tmpl, cad::SceneGraph& graph) {
        method(d, tmpl, graph, dwg::VersionFeatures(version));
      },
      cut_bits);
}

// The vertices of a pool run.
inline std::vector<cad::Point3f> pool_points(const cad::SceneGraph& graph, std::int32_t first,
                                             std::int32_t count) {
  const auto& points = graph.points();
  return {points.begin() + first, points.begin() + first + count};
}

}  // namespace testsupport
