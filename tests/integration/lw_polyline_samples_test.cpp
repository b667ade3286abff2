// The lightweight polylines of the sample drawings, each read again on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/object_types.h"
#include "tests/support/object_decode.h"
#include "tests/support/samples.h"

namespace {

bool is_lw_polyline(const dwg::DwgParser& parser, std::int32_t type) {
  if (type == dwg::kTypeLwPolyline) return true;
  const auto found = parser.sections.classes_by_number.find(type);
  return found != parser.sections.classes_by_number.end() &&
         found->second.dxf_name.find("LWPOLYLINE") != std::string::npos;
}

// Every read takes exactly the bits of the object's main data, which from
// R2007 on ends with the string-stream flag (clear: a polyline has no
// strings). Among them the closed polyline of thickness 10 of LiveSection1
// and the six of Dynblocks that carry vertex identifiers.
TEST(LwPolylineSamples, EveryReadEndsWhereTheMainDataEnds) {
  REQUIRE_SAMPLES();
  const std::set<std::pair<std::string, std::uint64_t>> telling = {
      {"LiveSection1", 542}, {"Dynblocks", 47967}, {"Dynblocks", 47968}, {"Dynblocks", 47969},
      {"Dynblocks", 48052},  {"Dynblocks", 48053}, {"Dynblocks", 48054}};
  std::size_t read = 0;
  std::size_t telling_read = 0;
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      SCOPED_TRACE(path.string());
      dwg::DwgParser parser;
      cad::SceneGraph graph;
      ASSERT_TRUE(parser.load_file(path.string(), graph).ok());
      const dwg::ParseContext context;
      for (const auto& [handle, offset] : parser.sections.handle_offsets) {
        if (!is_lw_polyline(parser, dwg::peek_object_type(parser, context, handle))) continue;
        SCOPED_TRACE(handle);
        const std::unique_ptr<testsupport::DecodedObject> decoded =
            testsupport::decode_object(parser, handle);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->graph.entity_count(), 1u);
        const std::uint64_t flag_bits = parser.features.from_r2007 ? 1 : 0;
        EXPECT_EQ(decoded->decoder_end, decoded->handle_stream_start - flag_bits);
        ++read;
        telling_read += telling.count({path.stem().string(), handle});
      }
    }
  }
  EXPECT_EQ(telling_read, telling.size());
  EXPECT_GT(read, 7u * 23u + 605u);
}

}  // namespace
