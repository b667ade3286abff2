#include "dwg/entities/entity_dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cad/scene_graph.h"
#include "dwg/entities/parse_state.h"
#include "tests/support/object_image.h"

namespace {

using dwg::DwgVersion;
using testsupport::BitWriter;

using Fixture = std::function<void(BitWriter&)>;

void write_line(BitWriter& w) {
  testsupport::write_line_data(DwgVersion::r2000, w, 1, 3, 2, 4);
}

void write_point(BitWriter& w) {
  w.write_3bd(1, 2, 0);
  w.write_bt(0);
  w.write_be(0, 0, 1);
  w.write_bd(0);
}

void write_solid(BitWriter& w) {
  w.write_bt(0);
  w.write_bd(0);
  for (int i = 0; i < 8; ++i) w.write_rd(i & 1);
  w.write_be(0, 0, 1);
}

// An R2000 ATTRIB of height 0, which its decoder rejects with a clean reader.
void write_flat_attribute(BitWriter& w) {
  w.write_rc(0xFF);
  w.write_rd(1);
  w.write_rd(2);
  w.write_be(0, 0, 1);
  w.write_bt(0);
  w.write_rd(0);
  w.write_tv("A");
  w.write_tv("TAG");
  w.write_bs(0);
  w.write_rc(0);
}

// R2000 VERTEX_2D and VERTEX_3D bodies.
void write_vertex_2d(BitWriter& w) {
  w.write_rc(0);
  w.write_3bd(1, 2, 0);
  for (int i = 0; i < 4; ++i) w.write_bd(0);
}

void write_vertex_3d(BitWriter& w) {
  w.write_rc(0);
  w.write_3bd(1, 2, 3);
}

constexpr unsigned kPoisoned = ~0u;

struct Dispatcher {
  dwg::ParseContext context;
  cad::SceneGraph graph;

  // Dispatches one object; `cut` drops that many bits off the fixture's end,
  // a cut of kPoisoned sets the reader's error flag before the dispatch.
  void run(std::int32_t type, const Fixture& fixture, unsigned cut = 0,
           const char* class_name = nullptr) {
    BitWriter w;
    fixture(w);
    const std::vector<std::uint8_t> bytes = w.bytes();
    dwg::BitReader reader(bytes.data(), bytes.size());
    if (cut == kPoisoned) {
      reader.seek(~std::uint64_t{0});
    } else {
      reader.set_limit(w.bit_size() - cut);
    }
    cad::Entity tmpl;
    tmpl.class_flags = 0x80;
    const dwg::VersionFeatures version(DwgVersion::r2000);
    dwg::DecodeContext decode{version, graph, context.dispatch, context.polylines};
    dwg::EntityDecoder::decode_entity(reader, type, tmpl, class_name, decode);
  }

  std::uint64_t count(const dwg::TypeCountMap& map, std::int32_t key) const {
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
  }
  std::uint64_t dispatched(std::int32_t type) const {
    return count(context.dispatch.entities_dispatched_by_type, type);
  }
  std::uint64_t decoded(std::int32_t key) const {
    return count(context.dispatch.entities_decoded_by_type, key);
  }
};

TEST(EntityDispatcher, CountsOutcomesPerType) {
  struct Case {
    const char* name;
    std::int32_t type;
    Fixture fixture;
    unsigned cut;
    const char* class_name;
    std::uint64_t succeeded;
    std::uint64_t failed;
    std::uint64_t not_converted = 0;
  };
  const Case cases[] = {
      {"decoded line", 19, write_line, 0, nullptr, 1, 0},
      {"rejected line", 19, write_line, 1, nullptr, 0, 1},
      {"attribute without entity, clean reader", 2, write_flat_attribute, 0, nullptr, 1, 0},
      {"attribute without entity, reader error", 2, write_line, kPoisoned, nullptr, 0, 1},
      {"2D vertex, clean reader", 10, write_vertex_2d, 0, nullptr, 1, 0},
      {"2D vertex, reader error", 10, write_vertex_2d, 1, nullptr, 0, 1},
      {"3D vertex, clean reader", 11, write_vertex_3d, 0, nullptr, 1, 0},
      {"3D vertex, reader error", 11, write_vertex_3d, 1, nullptr, 0, 1},
      {"region: a type no decoder converts", 37, write_line, 0, nullptr, 0, 0, 1},
      {"OLE frame: a type no decoder converts", 74, write_line, kPoisoned, nullptr, 0, 0, 1},
      {"mesh vertex, clean reader", 12, write_vertex_3d, 0, nullptr, 1, 0},
      {"class type without class name", 505, write_line, 0, nullptr, 0, 1},
      {"class name no decoder matches", 512, write_line, 0, "AcDbSomethingElse", 0, 0, 1},
      {"class name routed, nothing added", 505, write_line, 0, "AcDbDimension", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dispatcher d;
    d.run(c.type, c.fixture, c.cut, c.class_name);
    EXPECT_EQ(d.dispatched(c.type), 1u);
    EXPECT_EQ(d.decoded(c.type), c.succeeded);
    EXPECT_EQ(d.decoded(dwg::failure_key(c.type)), c.failed);
    EXPECT_EQ(d.context.dispatch.entities_without_decoder, c.not_converted);
  }
}

TEST(EntityDispatcher, ClassifiesNewEntitiesByKind) {
  struct Case {
    std::int32_t type;
    Fixture fixture;
    cad::EntityClass render_class;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {19, write_line, cad::EntityClass::curve, 0x80},
      {27, write_point, cad::EntityClass::construction, 0x80},
      {31, write_solid, cad::EntityClass::fill, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Dispatcher d;
    d.run(c.type, c.fixture);
    ASSERT_EQ(d.graph.entity_count(), 1u);
    EXPECT_EQ(d.graph.entities()[0].render_class, c.render_class);
    EXPECT_EQ(d.graph.entities()[0].class_flags, c.flags);
  }
}

TEST(EntityDispatcher, PrintsTheStatisticsTable) {
  Dispatcher d;
  for (int i = 0; i < 9; ++i) d.run(19, write_line);
  d.run(19, write_line, 1);
  d.run(37, write_line);
  d.run(512, write_line, 0, "AcDbSomethingElse");
  testing::internal::CaptureStderr();
  dwg::EntityDecoder::print_parse_stats(d.context.dispatch);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("[DWG ENTITY PARSE STATS]\n", 0), 0u);
  EXPECT_NE(out.find("  type= 19 dispatched=   10 succeeded=    9 failed=    1 rate=90%\n"),
            std::string::npos);
  EXPECT_NE(out.find("  type= 37 dispatched=    1 succeeded=    0 failed=    0 rate=0%\n"),
            std::string::npos);
  EXPECT_EQ(out.find("type=512"), std::string::npos);
}

}  // namespace
