// Owners and layers read from the entity handle streams of the sample drawings.
#include <gtest/gtest.h>

#include <unordered_set>

#include "cad/scene_graph.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/samples.h"

namespace {

TEST(EntityHandleSamples, OwnersAreBlocksOrEntitiesAndLayersResolve) {
  REQUIRE_SAMPLES();
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      SCOPED_TRACE(path.string());
      dwg::DwgParser parser;
      cad::SceneGraph graph;
      const dwg::DwgStatus status = parser.load_file(path.string(), graph);
      ASSERT_EQ(status.code, 0) << status.message;
      std::size_t owned = 0;
      std::unordered_set<std::uint64_t> entity_handles;
      for (const cad::Entity& entity : graph.entities()) entity_handles.insert(entity.handle);
      for (const cad::Entity& entity : graph.entities()) {
        SCOPED_TRACE(entity.handle);
        if (entity.owner_handle != 0) {
          ++owned;
          EXPECT_TRUE(parser.sections.block_header_names.count(entity.owner_handle) != 0 ||
                      entity_handles.count(entity.owner_handle) != 0);
        }
        if (!parser.tables.layer_handles.empty()) {
          EXPECT_GE(entity.layer, 0);
        }
      }
      // The arrowhead block of a Leader drawing holds three lines that name it.
      if (path.stem() == "Leader") {
        EXPECT_GE(owned, 3u);
      }
    }
  }
}

}  // namespace
