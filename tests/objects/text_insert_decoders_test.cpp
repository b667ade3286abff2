/*
 * Runs EntityDecoder's text, attribute, MTEXT, tolerance, insert and minsert decoders on
 * hand-built bit streams and checks the one entity each adds to a SceneGraph. Each test pairs a
 * Fixture, which writes the main data with BitWriter, with a Decode that calls one decoder. run
 * joins the two, appends a string stream from R2007 on, and sets a read limit, optionally short by
 * cut_bits. It returns the added entity, or nullopt when none is added. The fixtures write fields
 * in decoder order and by version, and the tests check stored values, defaults, mirroring by a
 * negative extrusion, and rejection of implausible or truncated data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/entities/entity_dispatcher.h"
#include "tests/support/bit_writer.h"

namespace text_insert_test {
namespace {

using cad::GeometryKind;
using dwg::DwgVersion;
using dwg::EntityDecoder;
using testsupport::BitWriter;

using Fixture = std::function<void(BitWriter&)>;
using Decode = std::function<void(EntityDecoder&, cad::SceneGraph&, const dwg::VersionFeatures&)>;

// The entity a decoder adds for the main data `fixture`, or none. From R2007
// on the strings go to a string stream after the main data.
std::optional<cad::Entity> run(const Decode& decode, const Fixture& fixture, DwgVersion version,
                               const std::vector<std::u16string>& strings = {},
                               unsigned cut_bits = 0) {
  // The main data is written first, and the string stream is appended after it.
  BitWriter w;
  fixture(w);
  // Before R2007 the strings argument is ignored and the fixtures write their text inline in the
  // main data.
  const bool stream = version >= DwgVersion::r2007;
  if (stream) {
    BitWriter s;
    for (const auto& text : strings) s.write_tu(text);
    w.write_string_stream(s);
  }
  const std::vector<std::uint8_t> bytes = w.bytes();
  dwg::BitReader reader(bytes.data(), bytes.size());
  // With cut_bits = 1 the reader stops one bit before the written end, which shows whether a
  // decoder notices data running out.
  reader.set_limit(w.bit_size() - cut_bits);
  // The stream is located from the full written size, so it is found even when the limit is cut.
  if (stream) reader.locate_string_stream(static_cast<std::uint32_t>(w.bit_size()));
  cad::SceneGraph graph;
  EntityDecoder decoder(reader);
  // Each decoder gets an empty template entity and the features of the version under test.
  decode(decoder, graph, dwg::VersionFeatures(version));
  // More than one added entity fails here, so run only ever looks at the first one.
  EXPECT_LE(graph.entity_count(), 1u);
  if (graph.entity_count() == 0) return std::nullopt;
  return graph.entities()[0];
}

// Chooses decode_attrib or decode_text on the same fixture, so the text and attribute tests share
// one layout.
Decode text(bool attribute) {
  return [attribute](EntityDecoder& d, cad::SceneGraph& g, const dwg::VersionFeatures& v) {
    if (attribute) {
      d.decode_attrib(cad::Entity{}, g, v);
    } else {
      d.decode_text(cad::Entity{}, g, v);
    }
  };
}

// The single-line text fields, R2000 on, every field stored (flags 0) or
// none of the optional ones (flags 0xFF).
struct TextData {
  // Each set bit of flags drops one optional field from write_flagged_text. With 0xFF only x, y,
  // extrusion, thickness, height and (unless it is in the string stream) the text are written.
  std::uint8_t flags = 0;
  double x = 10, y = 20, elevation = 3, height = 2.5, rotation = 0.5;
  bool up = true;
  std::string text = "AB";
  // When true, the text is left out of the main data, as the attribute fixtures do from R2007 on,
  // where run puts it in the string stream.
  bool in_string_stream = false;  // R2007 on
};

// Fields are written in decoder order. Bit 0x01 drops elevation, 0x02 the alignment point, 0x04
// oblique, 0x08 rotation, 0x10 width factor, and 0x20 to 0x80 the three trailing BS values.
void write_flagged_text(BitWriter& w, const TextData& t) {
  w.write_rc(t.flags);
  if (!(t.flags & 0x01)) w.write_rd(t.elevation);
  w.write_rd(t.x);
  w.write_rd(t.y);
  if (!(t.flags & 0x02)) {
    // The alignment is written as defaulted doubles against the insertion coordinates, giving the
    // expected alignment (14, 20) from insertion (10, 20).
    w.write_dd(t.x + 4, t.x);
    w.write_dd(t.y, t.y);
  }
  // up = false writes extrusion (0, 0, -1), the mirrored case.
  w.write_be(0, 0, t.up ? 1 : -1);
  w.write_bt(0);
  if (!(t.flags & 0x04)) w.write_rd(0.1);
  if (!(t.flags & 0x08)) w.write_rd(t.rotation);
  w.write_rd(t.height);
  if (!(t.flags & 0x10)) w.write_rd(0.8);
  if (!t.in_string_stream) w.write_tv(t.text);
  // The BS values 2, 1 and 3 come back as generation, horizontal alignment and vertical alignment.
  if (!(t.flags & 0x20)) w.write_bs(2);
  if (!(t.flags & 0x40)) w.write_bs(1);
  if (!(t.flags & 0x80)) w.write_bs(3);
}

// R13/R14: every field, full doubles.
void write_r14_text(BitWriter& w, const TextData& t) {
  // Writes the R13/R14 layout: no flags byte, a BD elevation, RD points, a 3BD extrusion, BD
  // thickness, then every remaining field.
  w.write_bd(t.elevation);
  w.write_rd(t.x);
  w.write_rd(t.y);
  w.write_rd(t.x + 4);
  w.write_rd(t.y);
  w.write_3bd(0, 0, 1);
  w.write_bd(0);
  w.write_bd(0.1);
  w.write_bd(t.rotation);
  w.write_bd(t.height);
  w.write_bd(0.8);
  w.write_tv(t.text);
  w.write_bs(2);
  w.write_bs(1);
  w.write_bs(3);
}

TEST(TextDecoder, ReadsTheStoredFieldsAndDefaultsTheAbsentOnes) {
  const auto full = run(
      text(false), [](BitWriter& w) { write_flagged_text(w, {}); }, DwgVersion::r2000);
  const auto r14 = run(
      text(false), [](BitWriter& w) { write_r14_text(w, {}); }, DwgVersion::r14);
  // Both layouts must decode to the same geometry. Insertion z comes from elevation 3, and
  // alignment z stays 0.
  for (const auto& entity : {full, r14}) {
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->kind, GeometryKind::text);
    const cad::TextGeometry& t = *entity->text();
    EXPECT_EQ(t.insertion, (cad::Point3f{10, 20, 3}));
    EXPECT_EQ(t.alignment, (cad::Point3f{14, 20, 0}));
    EXPECT_FLOAT_EQ(t.height, 2.5f);
    EXPECT_FLOAT_EQ(t.rotation, 0.5f);
    EXPECT_FLOAT_EQ(t.width_factor, 0.8f);
    EXPECT_FLOAT_EQ(t.oblique, 0.1f);
    EXPECT_EQ(t.text, "AB");
    EXPECT_EQ(t.generation, 2);
    EXPECT_EQ(t.horizontal_alignment, 1);
    EXPECT_EQ(t.vertical_alignment, 3);
    EXPECT_FALSE(t.is_attribute);
  }
  const auto bare = run(
      text(false), [](BitWriter& w) { write_flagged_text(w, {.flags = 0xFF}); }, DwgVersion::r2004);
  ASSERT_TRUE(bare);
  const cad::TextGeometry& t = *bare->text();
  // With every optional field absent, the decoder supplies elevation 0, alignment (0, 0, 0),
  // rotation 0, width factor 1, and 0 for generation and both alignments.
  EXPECT_EQ(t.insertion, (cad::Point3f{10, 20, 0}));
  EXPECT_EQ(t.alignment, (cad::Point3f{}));
  EXPECT_EQ(t.rotation, 0.0f);
  EXPECT_EQ(t.width_factor, 1.0f);
  EXPECT_EQ(t.generation + t.horizontal_alignment + t.vertical_alignment, 0);
}

TEST(TextDecoder, MirroredTextKeepsItsAlignmentOnTheObjectPlane) {
  const auto entity = run(
      text(false), [](BitWriter& w) { write_flagged_text(w, {.up = false}); }, DwgVersion::r2000);
  ASSERT_TRUE(entity);
  // The extrusion (0, 0, -1) negates x and z: insertion (10, 20, 3) becomes (-10, 20, -3), and
  // alignment (14, 20, 0) becomes (-14, 20, 0). Rotation is unchanged.
  EXPECT_EQ(entity->text()->insertion, (cad::Point3f{-10, 20, -3}));
  EXPECT_EQ(entity->text()->alignment, (cad::Point3f{-14, 20, 0}));
  EXPECT_FLOAT_EQ(entity->text()->rotation, 0.5f);
}

TEST(TextDecoder, RejectsBadPlacementAndShortData) {
  // A zero or negative height, x = 1e12 and a NaN y are each rejected. Then the same checks run on
  // a stream one bit short and on an R14 layout read as R2000.
  for (const TextData& bad : {TextData{.height = 0}, TextData{.height = -1}, TextData{.x = 1e12},
                              TextData{.y = std::nan("")}}) {
    EXPECT_FALSE(run(
        text(false), [&](BitWriter& w) { write_flagged_text(w, bad); }, DwgVersion::r2000));
  }
  EXPECT_FALSE(run(
      text(false), [](BitWriter& w) { write_flagged_text(w, {}); }, DwgVersion::r2000, {}, 1));
  // The R2000 layout misreads an R14 text.
  EXPECT_FALSE(run(
      text(false), [](BitWriter& w) { write_r14_text(w, {}); }, DwgVersion::r2000));
}

// What follows the text fields of an attribute, by version.
struct AttributeTail {
  // Bit 0 set makes the attribute invisible, so 1 and 9 hide it and 0 does not.
  std::uint8_t flags = 0;
  std::uint8_t type = 1;  // R2018: 1 single line, 2 multiline
  // Only read when type is 2; a nonzero value makes the decoder reject the attribute.
  std::uint32_t columns = 0;
};

// The common data and MTEXT fields embedded in an R2018 multiline attribute,
// as the real drawings store them.
void write_embedded_mtext(BitWriter& w, std::uint32_t columns) {
  // Written in the order the R2018 multiline attribute decoder reads through. Only the final
  // column count is varied.
  w.write_bb(0);
  w.write_bl(0);
  w.write_b(true);
  w.write_b(false);
  w.write_bs(256);
  w.write_bd(1);
  w.write_bb(3);
  w.write_bb(3);
  w.write_bb(0);
  w.write_rc(0);
  w.write_bits(0, 3);
  w.write_bs(0);
  w.write_rc(29);
  w.write_3bd(977.28, 28.75, 0);
  w.write_3bd(0, 0, 1);
  w.write_3bd(1, 0, 0);
  for (const double v : {0.0, 0.0, 1.72}) w.write_bd(v);
  w.write_bs(1);
  w.write_bs(5);
  w.write_bd(2.25);
  w.write_bd(31.9);
  w.write_bs(1);
  w.write_bd(1);
  w.write_b(false);
  w.write_bl(0);    // background
  w.write_b(true);  // not annotative
  w.write_bs(4);
  w.write_b(true);
  w.write_bl(1);
  w.write_3bd(1, 0, 0);
  w.write_3bd(977.28, 28.75, 0);
  for (const double v : {0.0, 0.0, 31.9, 2.25}) w.write_bd(v);
  w.write_bl(columns);
  w.write_bs(0);  // annotative data
}

Fixture attribute(DwgVersion version, AttributeTail tail) {
  return [=](BitWriter& w) {
    // The text part is written with all optional fields absent (flags 0xFF), so the insertion is
    // (10, 20, 0). From R2007 on the text "17" is left to the string stream.
    write_flagged_text(
        w, {.flags = 0xFF, .text = "17", .in_string_stream = version >= DwgVersion::r2007});
    // The order matters: a version byte from R2010, a type byte from R2018, embedded MTEXT when
    // type is not 1, the tag inline before R2007, a BS, the flags, and from R2007 a trailing bit.
    if (version >= DwgVersion::r2010) w.write_rc(0);  // version
    if (version >= DwgVersion::r2018) w.write_rc(tail.type);
    if (tail.type != 1) write_embedded_mtext(w, tail.columns);
    if (version < DwgVersion::r2007) w.write_tv("ATTINFO");
    w.write_bs(0);
    w.write_rc(tail.flags);
    if (version >= DwgVersion::r2007) w.write_b(true);
  };
}

TEST(AttributeDecoder, TheInvisibleFlagFollowsTheTagInEveryVersion) {
  for (const DwgVersion version :
       {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2010, DwgVersion::r2018}) {
    for (const std::uint8_t flags : {0, 1, 9}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(version) << " flags " << int{flags});
      // R14 has no flagged text layout, so its attribute is built from write_r14_text followed by
      // the inline tag.
      const Fixture fixture = version == DwgVersion::r14 ? Fixture([flags](BitWriter& w) {
        write_r14_text(w, {.text = "17"});
        w.write_tv("ATTINFO");
        w.write_bs(0);
        w.write_rc(flags);
      })
                                                         : attribute(version, {.flags = flags});
      // From R2007 the decoder takes "17" as the text and "ATTINFO" as the tag from the stream;
      // older versions read both inline.
      const auto entity = run(text(true), fixture, version, {u"17", u"ATTINFO"});
      ASSERT_TRUE(entity);
      EXPECT_TRUE(entity->text()->is_attribute);
      EXPECT_EQ(entity->text()->tag, "ATTINFO");
      EXPECT_EQ(entity->text()->text, "17");
      EXPECT_EQ(entity->visible, (flags & 1) == 0);
    }
  }
}

TEST(AttributeDecoder, R2018MultilineAttributeTakesItsEmbeddedText) {
  const auto entity = run(text(true), attribute(DwgVersion::r2018, {.flags = 1, .type = 2}),
                          DwgVersion::r2018, {u"", u"line one\nline two", u"MULTI"});
  ASSERT_TRUE(entity);
  EXPECT_EQ(entity->text()->text, "line one\nline two");
  EXPECT_EQ(entity->text()->tag, "MULTI");
  EXPECT_FALSE(entity->visible);
  EXPECT_EQ(entity->text()->insertion, (cad::Point3f{10, 20, 0}));
  // Columns: a layout no drawing has shown, so the tag cannot be found.
  EXPECT_FALSE(run(text(true), attribute(DwgVersion::r2018, {.type = 2, .columns = 1}),
                   DwgVersion::r2018, {u"", u"x", u"MULTI"}));
}

Decode mtext() {
  return [](EntityDecoder& d, cad::SceneGraph& g, const dwg::VersionFeatures& v) {
    d.decode_mtext(cad::Entity{}, g, v);
  };
}

struct MTextData {
  // rect_height is only written from R2007 on.
  double height = 2;
  double rect_height = -3;
  double dx = 0, dy = 1;
  double ez = 1;
};

Fixture mtext_data(DwgVersion version, MTextData m) {
  return [=](BitWriter& w) {
    // Writes insertion, extrusion, x direction, rectangle width 40, rectangle height from R2007,
    // text height, then the BS values 7 and 5 (read as horizontal alignment and drawing
    // direction). Two BDs follow, then the inline text before R2007 and the line spacing style and
    // factor from R2000.
    w.write_3bd(5, 6, 0);
    w.write_3bd(0, 0, m.ez);
    w.write_3bd(m.dx, m.dy, 0);
    w.write_bd(40);
    if (version >= DwgVersion::r2007) w.write_bd(m.rect_height);
    w.write_bd(m.height);
    w.write_bs(7);
    w.write_bs(5);
    w.write_bd(1);
    w.write_bd(2);
    if (version < DwgVersion::r2007) w.write_tv("A\\PB");
    if (version >= DwgVersion::r2000) {
      w.write_bs(2);
      w.write_bd(1.5);
      w.write_b(false);
    }
  };
}

TEST(MTextDecoder, RotationFromTheDirectionAndRectangle) {
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2004, DwgVersion::r2010}) {
    SCOPED_TRACE(static_cast<int>(version));
    const auto entity = run(mtext(), mtext_data(version, {}), version, {u"A\\PB"});
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->kind, GeometryKind::mtext);
    const cad::TextGeometry& t = *entity->text();
    EXPECT_EQ(t.text, "A\\PB");
    // A direction of (0, 1, 0) gives a rotation of pi/2.
    EXPECT_FLOAT_EQ(t.rotation, 1.5707964f);
    EXPECT_EQ(t.rect_width, 40.0f);
    EXPECT_EQ(t.rect_height, 0.0f);  // absent before R2007, negative after
    EXPECT_EQ(t.horizontal_alignment, 7);
    EXPECT_EQ(t.drawing_direction, 5);
    // R14 writes no line spacing, so the defaults, style 0 and factor 1, are expected.
    EXPECT_EQ(t.line_spacing_style, version == DwgVersion::r14 ? 0 : 2);
    EXPECT_EQ(t.line_spacing_factor, version == DwgVersion::r14 ? 1.0f : 1.5f);
  }
  const auto mirrored =
      run(mtext(), mtext_data(DwgVersion::r2000, {.dx = 1, .dy = 0, .ez = -1}), DwgVersion::r2000);
  ASSERT_TRUE(mirrored);
  EXPECT_EQ(mirrored->text()->insertion, (cad::Point3f{-5, 6, 0}));
  EXPECT_FLOAT_EQ(mirrored->text()->rotation, 3.1415927f);
  // A zero height is rejected, and so is a stream one bit short of the final flag.
  EXPECT_FALSE(run(mtext(), mtext_data(DwgVersion::r2000, {.height = 0}), DwgVersion::r2000));
  EXPECT_FALSE(run(mtext(), mtext_data(DwgVersion::r2000, {}), DwgVersion::r2000, {}, 1));
}

Decode tolerance() {
  return [](EntityDecoder& d, cad::SceneGraph& g, const dwg::VersionFeatures& v) {
    d.decode_tolerance(cad::Entity{}, g, v);
  };
}

// R14 keeps three values before the insertion point; R2007 on keeps the
// text in the string stream.
Fixture tolerance_data(DwgVersion version, double x, double y, double dx, double dy,
                       const std::string& text) {
  return [=](BitWriter& w) {
    // Only R14 writes these three values before the insertion point.
    if (version == DwgVersion::r14) {
      w.write_bs(0);
      w.write_bd(0);
      w.write_bd(0);
    }
    // Insertion, direction, then extrusion.
    w.write_3bd(x, y, 0);
    w.write_3bd(dx, dy, 0);
    w.write_3bd(0, 0, 1);
    if (version < DwgVersion::r2007) w.write_tv(text);
  };
}

// Takes the TextGeometry from the geometry variant alternative whose index equals
// GeometryKind::tolerance. The tests call it only after checking the entity's kind.
const cad::TextGeometry& tolerance_text(const cad::Entity& entity) {
  constexpr auto kTolerance = static_cast<std::size_t>(GeometryKind::tolerance);
  return *cad::StoredRecord<cad::StoredPayload<GeometryKind::tolerance>>::get(
      std::get_if<kTolerance>(&entity.geometry));
}

TEST(ToleranceDecoder, ReadsInsertionDirectionAndTextInEveryVersion) {
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2007}) {
    SCOPED_TRACE(static_cast<int>(version));
    const Fixture data = tolerance_data(version, 214.175, -4.32, 0, 1, "99\na");
    const auto entity = run(tolerance(), data, version, {u"99\na"});
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->kind, GeometryKind::tolerance);
    const cad::TextGeometry& text = tolerance_text(*entity);
    EXPECT_EQ(text.insertion, (cad::Point3f{214.175f, -4.32f, 0}));
    // Direction (0, 1) gives a rotation of pi/2 in every version.
    EXPECT_FLOAT_EQ(text.rotation, 1.5707964f);
    EXPECT_EQ(text.text, "99\na");
    // Before R2007 the text ends the data.
    if (version < DwgVersion::r2007) {
      // Before R2007 one bit less cuts into the text, and the entity is rejected.
      EXPECT_FALSE(run(tolerance(), data, version, {}, 1));
    }
  }
}

TEST(ToleranceDecoder, EmptyTextBecomesTol) {
  // With an empty text and a NaN insertion x, an entity is still added. It gets the text "TOL",
  // height 2.5 and rotation 0 from direction (1, 0), and the fixed bounds asserted below.
  const auto entity = run(tolerance(), tolerance_data(DwgVersion::r2000, std::nan(""), 2, 1, 0, ""),
                          DwgVersion::r2000);
  ASSERT_TRUE(entity);
  const cad::TextGeometry& text = tolerance_text(*entity);
  EXPECT_EQ(text.text, "TOL");
  EXPECT_EQ(text.height, 2.5f);
  EXPECT_EQ(text.rotation, 0.0f);
  EXPECT_EQ(entity->bounds.min, (cad::Point3f{-5, 0, 0}));
  EXPECT_EQ(entity->bounds.max, (cad::Point3f{20, 7, 0}));
}

Decode insert(bool minsert) {
  return [minsert](EntityDecoder& d, cad::SceneGraph& g, const dwg::VersionFeatures& v) {
    // The default entity is passed as the template for both decoders.
    cad::Entity tmpl;
    if (minsert) {
      d.decode_minsert(tmpl, g, v);
    } else {
      d.decode_insert(tmpl, g, v);
    }
  };
}

struct InsertData {
  // From R2000 on: 0 writes x as an RD and y and z as DDs; 1 writes y and z only, so x is 1; 2
  // writes only x, which y also takes; 3 writes none, so all are 1.
  unsigned scale_flags = 0;
  double sx = 2, sy = 3;
  bool attributes = true;
  std::uint16_t columns = 0;
};

Fixture insert_data(DwgVersion version, InsertData d, bool minsert = false) {
  return [=](BitWriter& w) {
    w.write_3bd(7, 8, 0);
    if (version == DwgVersion::r14) {
      w.write_3bd(d.sx, d.sy, 1);
    } else {
      w.write_bb(d.scale_flags);
      if (d.scale_flags == 0 || d.scale_flags == 2) w.write_rd(d.sx);
      if (d.scale_flags == 0) w.write_dd(d.sy, d.sx);
      if (d.scale_flags == 1) w.write_dd(d.sy, 1);
      if (d.scale_flags == 0 || d.scale_flags == 1) w.write_dd(1, d.scale_flags ? 1 : d.sx);
    }
    w.write_bd(0.25);
    w.write_3bd(0, 0, 1);
    w.write_b(d.attributes);
    // From R2004 an attribute count follows the has-attributes bit, only when it is set.
    if (version >= DwgVersion::r2004 && d.attributes) w.write_bl(3);
    if (minsert) {
      // The minsert grid: 0 columns, 2 rows, column spacing 5, row spacing 7.
      w.write_bs(d.columns);
      w.write_bs(2);
      w.write_bd(5);
      w.write_bd(7);
    }
  };
}

TEST(InsertDecoder, ScaleLayoutsAndGrid) {
  struct Case {
    DwgVersion version;
    InsertData data;
    float sx, sy;
  };
  const Case cases[] = {
      {DwgVersion::r2000, {.scale_flags = 0}, 2, 3},
      {DwgVersion::r2004, {.scale_flags = 1}, 1, 3},
      {DwgVersion::r2010, {.scale_flags = 2}, 2, 2},
      {DwgVersion::r2018, {.scale_flags = 3}, 1, 1},
      {DwgVersion::r14, {}, 2, 3},
      {DwgVersion::r2004, {.sx = 10000, .attributes = false}, 10000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.version) << " " << c.data.scale_flags);
    const auto entity = run(insert(false), insert_data(c.version, c.data), c.version);
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->kind, GeometryKind::insert);
    const cad::InsertGeometry& i = *entity->insert();
    EXPECT_EQ(i.insertion, (cad::Point3f{7, 8, 0}));
    EXPECT_EQ(i.scale_x, c.sx);
    EXPECT_EQ(i.scale_y, c.sy);
    EXPECT_EQ(i.rotation, 0.25f);
    EXPECT_EQ(i.block_index, -1);  // resolved by post-processing
    // A plain insert is a 1 by 1 grid.
    EXPECT_EQ(i.columns * i.rows, 1);
  }
  EXPECT_FALSE(
      run(insert(false), insert_data(DwgVersion::r2000, {.sx = 10000.5}), DwgVersion::r2000));
  EXPECT_FALSE(run(insert(false), insert_data(DwgVersion::r2000, {}), DwgVersion::r2000, {}, 1));

  const auto grid = run(insert(true), insert_data(DwgVersion::r2004, {}, true), DwgVersion::r2004);
  ASSERT_TRUE(grid);
  // A column count of 0 is kept as written, not raised to 1.
  EXPECT_EQ(grid->insert()->columns, 0);
  EXPECT_EQ(grid->insert()->rows, 2);
  EXPECT_EQ(grid->insert()->column_spacing, 5.0f);
  EXPECT_EQ(grid->insert()->row_spacing, 7.0f);
}

}  // namespace
}  // namespace text_insert_test
