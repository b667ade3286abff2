/*
 * Tests read_entity_common by writing an entity's common data with BitWriter in each DWG version's
 * field order, decoding it back, and checking the resulting entity and handle-stream layout.
 * write_common lays out a Fields record per version, with the colour encoding plugged in as a
 * ColorWriter so colour cases can vary only that part. decode appends a sentinel byte after the
 * common data, so every case also proves that the reader stopped exactly where the common data
 * ends. Table-driven cases cover colour encodings, style fields in seven versions, handle-stream
 * flags, non-graphic objects and truncated input.
 */
#include "dwg/objects/common_entity_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "tests/support/bit_writer.h"

namespace {

using dwg::DwgVersion;
using testsupport::BitWriter;

// Read back after the common data: if the decoder took too many or too few bits, this byte comes
// back shifted and the sentinel check fails.
constexpr std::uint8_t kSentinel = 0xA5;
constexpr std::uint8_t kLineweightByLayer = 29;

using ColorWriter = std::function<void(BitWriter&)>;

ColorWriter bs_color(std::uint16_t value) {
  return [value](BitWriter& w) { w.write_bs(value); };
}

// Forces the two-bit code of the bit short; the R2000 cases use codes 2 and 3, which the cases
// expect as colour 0 and 256.
ColorWriter bs_code_color(unsigned code, std::uint16_t value = 0) {
  return [code, value](BitWriter& w) { w.write_bs_code(code, value); };
}

// A 16-bit colour word followed by the values its flags announce.
ColorWriter word_color(unsigned code, std::uint16_t word, std::function<void(BitWriter&)> tail) {
  // The tail is captured by value because the returned writer is stored in case tables and called
  // after this function returns.
  return [code, word, tail](BitWriter& w) {
    w.write_bs_code(code, word);
    tail(w);
  };
}

// The stored common data of a graphic object.
struct Fields {
  // Written as a raw long ahead of the entity mode, only for R14.
  std::uint32_t stream_start = 0;  // R14 only
  unsigned entity_mode = 2;
  std::uint32_t reactors = 0;
  bool flag = true;  // R14 linetype by layer, R2000 no links, R2004+ no xdictionary
  bool r14_no_links = true;
  ColorWriter color = bs_color(256);
  double linetype_scale = 1.0;
  unsigned linetype_flags = 0;
  unsigned plot_style_flags = 0;
  std::uint16_t invisibility = 0;
  std::uint8_t lineweight = kLineweightByLayer;
};

// The writes must follow read_entity_common's order for each version; a field out of place shifts
// every later bit, and the sentinel check in decode catches it.
void write_common(BitWriter& w, DwgVersion version, const Fields& f) {
  if (version == DwgVersion::r14) w.write_rl(f.stream_start);
  w.write_bb(f.entity_mode);
  w.write_bl(f.reactors);
  w.write_b(f.flag);
  if (version == DwgVersion::r14) w.write_b(f.r14_no_links);
  // From R2013 on, one more bit follows the flags; it is written as false.
  if (version >= DwgVersion::r2013) w.write_b(false);
  f.color(w);
  w.write_bd(f.linetype_scale);
  if (version >= DwgVersion::r2000) {
    w.write_bb(f.linetype_flags);
    w.write_bb(f.plot_style_flags);
  }
  if (version >= DwgVersion::r2007) {
    w.write_bb(0);  // material
    w.write_rc(0);  // shadow
  }
  if (version >= DwgVersion::r2010) {
    for (int i = 0; i < 3; ++i) w.write_b(false);
  }
  w.write_bs(f.invisibility);
  // The lineweight byte exists only from R2000 on, which is why R14 cases never compare
  // lineweight.
  if (version >= DwgVersion::r2000) w.write_rc(f.lineweight);
}

struct Decoded {
  bool ok = false;
  bool sentinel_follows = false;
  cad::Entity entity;
  std::uint32_t num_reactors = 0;
  bool xdic_missing = false;
  dwg::EntityHandleLayout layout;
};

// graphic defaults to true; the 32 zero bytes after the sentinel leave data behind it, so an
// over-reading decoder still succeeds and fails through a wrong sentinel rather than only through
// a read error.
Decoded decode(DwgVersion version, const Fields& fields, bool graphic = true) {
  BitWriter w;
  write_common(w, version, fields);
  w.write_rc(kSentinel);
  for (int i = 0; i < 32; ++i) w.write_rc(0);  // the rest of the object
  dwg::BitReader reader(w.bytes().data(), w.bytes().size());
  Decoded d;
  d.ok =
      dwg::read_entity_common(dwg::VersionFeatures(version), reader, graphic, d.entity, d.layout);
  d.num_reactors = d.layout.num_reactors;
  d.xdic_missing = d.layout.xdic_missing;
  // The error flag is checked after the read, so a sentinel read off the end of the buffer counts
  // as not found.
  d.sentinel_follows = reader.read_rc() == kSentinel && !reader.has_error();
  return d;
}

struct ColorCase {
  const char* name;
  DwgVersion version;
  ColorWriter color;
  std::int32_t color_index;
  bool has_true_color;
  std::array<std::uint8_t, 4> true_color;
  bool color_book = false;
};

// True black is also {0,0,0,0xFF}, so the black cases differ from a colour without true colour
// only by has_true_color.
constexpr std::array<std::uint8_t, 4> kNoTrueColor{0, 0, 0, 0xFF};

TEST(ReadEntityCommon, ColorByVersion) {
  const auto bl = [](std::uint32_t v) { return [v](BitWriter& w) { w.write_bl(v); }; };
  const auto bl_then_bl = [](std::uint32_t a, std::uint32_t b) {
    return [a, b](BitWriter& w) {
      w.write_bl(a);
      w.write_bl(b);
    };
  };
  const auto nothing = [](BitWriter&) {};
  // Out-of-range indices decode by version: 300 becomes 256 in R14 and R2000 but 7 in R2007, and
  // R2007 keeps 300 when a true colour comes with it. The expected RGBA is the value's low three
  // bytes plus alpha 0xFF, e.g. 0xC2803DC2 gives 80 3D C2 FF. The second long in the transparency
  // cases must be skipped, or the sentinel would not follow.
  const ColorCase cases[] = {
      {"r14 by block stays 0", DwgVersion::r14, bs_color(0), 0, false, kNoTrueColor},
      {"r14 by layer", DwgVersion::r14, bs_color(256), 256, false, kNoTrueColor},
      {"r14 index", DwgVersion::r14, bs_color(5), 5, false, kNoTrueColor},
      {"r14 above 256", DwgVersion::r14, bs_color(300), 256, false, kNoTrueColor},
      {"r2000 by block code", DwgVersion::r2000, bs_code_color(2), 0, false, kNoTrueColor},
      {"r2000 by layer code", DwgVersion::r2000, bs_code_color(3), 256, false, kNoTrueColor},
      {"r2000 byte", DwgVersion::r2000, bs_code_color(1, 5), 5, false, kNoTrueColor},
      {"r2000 word 0 stays by block", DwgVersion::r2000, bs_code_color(0, 0), 0, false,
       kNoTrueColor},
      {"r2000 word above 256", DwgVersion::r2000, bs_code_color(0, 300), 256, false, kNoTrueColor},
      // A colour value's top byte is its method: 0xC2 a colour of its own.
      {"r2004 true colour",
       DwgVersion::r2004,
       word_color(0, 0x8000 | 5, bl(0xC2FF8000)),
       5,
       true,
       {0xFF, 0x80, 0x00, 0xFF}},
      {"r2004 index method is no true colour", DwgVersion::r2004,
       word_color(0, 0x8000 | 5, bl(0xC3000005)), 5, false, kNoTrueColor},
      {"r2004 value without method", DwgVersion::r2004, word_color(0, 0x8000 | 5, bl(0x00FF8000)),
       5, false, kNoTrueColor},
      {"r2004 true black",
       DwgVersion::r2004,
       word_color(0, 0x8000 | 7, bl(0xC2000000)),
       7,
       true,
       {0x00, 0x00, 0x00, 0xFF}},
      {"r2004 transparency after colour",
       DwgVersion::r2004,
       word_color(0, 0xA000 | 3, bl_then_bl(0xC2102030, 0x12345678)),
       3,
       true,
       {0x10, 0x20, 0x30, 0xFF}},
      // A colour-book colour stores nothing here: its DBCOLOR handle is in
      // the handle stream (CIRCLE 0x99F of the mixed drawing).
      {"r2004 colour book", DwgVersion::r2004, word_color(0, 0xC000 | 42, nothing), 42, false,
       kNoTrueColor, true},
      {"r2007 by block stays 0", DwgVersion::r2007, bs_color(0), 0, false, kNoTrueColor},
      {"r2007 by layer", DwgVersion::r2007, bs_color(256), 256, false, kNoTrueColor},
      {"r2007 above 256 without true colour", DwgVersion::r2007, bs_color(300), 7, false,
       kNoTrueColor},
      {"r2007 true colour keeps index",
       DwgVersion::r2007,
       word_color(0, 0x8000 | 300, bl(0xC2FF8000)),
       300,
       true,
       {0xFF, 0x80, 0x00, 0xFF}},
      {"r2007 true black",
       DwgVersion::r2007,
       word_color(0, 0x8000 | 5, bl(0xC2000000)),
       5,
       true,
       {0x00, 0x00, 0x00, 0xFF}},
      // The colour comes before the transparency (LINE 0x9D4 of the mixed
      // drawing: #803DC2).
      {"r2010 transparency after colour",
       DwgVersion::r2010,
       word_color(0, 0xA000 | 183, bl_then_bl(0xC2803DC2, 0x02000033)),
       183,
       true,
       {0x80, 0x3D, 0xC2, 0xFF}},
      {"r2010 colour book", DwgVersion::r2010, word_color(0, 0xC000 | 42, nothing), 42, false,
       kNoTrueColor, true},
      {"r2018 index", DwgVersion::r2018, bs_color(1), 1, false, kNoTrueColor},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fields fields;
    // Only the colour differs between cases; every other field keeps its default, so a failure
    // points at the colour encoding.
    fields.color = c.color;
    const Decoded d = decode(c.version, fields);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.sentinel_follows);
    EXPECT_EQ(d.entity.color_index, c.color_index);
    EXPECT_EQ(d.entity.has_true_color, c.has_true_color);
    EXPECT_EQ(d.entity.true_color, c.true_color);
    EXPECT_EQ(d.layout.color_book, c.color_book);
  }
}

struct FieldCase {
  const char* name;
  Fields fields;
  float linetype_scale;
  bool visible;
  std::int32_t linetype;
  std::int32_t plot_style;
  float lineweight;
};

TEST(ReadEntityCommon, StyleFieldsForEveryVersion) {
  const auto with = [](std::function<void(Fields&)> change) {
    Fields f;
    change(f);
    return f;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A linetype scale of zero, a negative scale or NaN all decode as 1.0. Lineweight bytes 5 and 23
  // give 0.18 and 2.11 mm, while 0, 29, 30, 31 and 200 give 0.0. Linetype flags 3 and 1 give -2
  // and -1; plot-style flags 1, 2 and 3 give -2, -3 and -2.
  const FieldCase cases[] = {
      {"defaults", Fields{}, 1.0f, true, -1, -1, 0.0f},
      {"scale", with([](Fields& f) { f.linetype_scale = 2.5; }), 2.5f, true, -1, -1, 0.0f},
      {"zero scale", with([](Fields& f) { f.linetype_scale = 0.0; }), 1.0f, true, -1, -1, 0.0f},
      {"negative scale", with([](Fields& f) { f.linetype_scale = -3.0; }), 1.0f, true, -1, -1,
       0.0f},
      {"NaN scale", with([nan](Fields& f) { f.linetype_scale = nan; }), 1.0f, true, -1, -1, 0.0f},
      {"invisible", with([](Fields& f) { f.invisibility = 1; }), 1.0f, false, -1, -1, 0.0f},
      {"linetype by handle", with([](Fields& f) { f.linetype_flags = 3; }), 1.0f, true, -2, -1,
       0.0f},
      {"linetype by block", with([](Fields& f) { f.linetype_flags = 1; }), 1.0f, true, -1, -1,
       0.0f},
      {"plot style by block", with([](Fields& f) { f.plot_style_flags = 1; }), 1.0f, true, -1, -2,
       0.0f},
      {"plot style dictionary default", with([](Fields& f) { f.plot_style_flags = 2; }), 1.0f, true,
       -1, -3, 0.0f},
      {"plot style by handle", with([](Fields& f) { f.plot_style_flags = 3; }), 1.0f, true, -1, -2,
       0.0f},
      {"lineweight index 5 is 0.18 mm", with([](Fields& f) { f.lineweight = 5; }), 1.0f, true, -1,
       -1, 0.18f},
      {"lineweight index 23 is 2.11 mm", with([](Fields& f) { f.lineweight = 23; }), 1.0f, true, -1,
       -1, 2.11f},
      {"lineweight 0", with([](Fields& f) { f.lineweight = 0; }), 1.0f, true, -1, -1, 0.0f},
      {"lineweight by block", with([](Fields& f) { f.lineweight = 30; }), 1.0f, true, -1, -1, 0.0f},
      {"lineweight default", with([](Fields& f) { f.lineweight = 31; }), 1.0f, true, -1, -1, 0.0f},
      {"lineweight 200", with([](Fields& f) { f.lineweight = 200; }), 1.0f, true, -1, -1, 0.0f},
  };
  const DwgVersion versions[] = {DwgVersion::r14,   DwgVersion::r2000, DwgVersion::r2004,
                                 DwgVersion::r2007, DwgVersion::r2010, DwgVersion::r2013,
                                 DwgVersion::r2018};
  for (const DwgVersion version : versions) {
    for (const FieldCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " version " << static_cast<int>(version));
      const Decoded d = decode(version, c.fields);
      ASSERT_TRUE(d.ok);
      EXPECT_TRUE(d.sentinel_follows);
      EXPECT_EQ(d.entity.linetype_scale, c.linetype_scale);
      EXPECT_EQ(d.entity.visible, c.visible);
      if (version == DwgVersion::r14) continue;  // R14 stores no flags and no lineweight
      EXPECT_EQ(d.entity.linetype, c.linetype);
      EXPECT_EQ(d.entity.plot_style, c.plot_style);
      EXPECT_FLOAT_EQ(d.entity.lineweight, c.lineweight);
    }
  }
}

TEST(ReadEntityCommon, HandleStreamLayout) {
  Fields r14;
  r14.stream_start = 200;
  r14.entity_mode = 0;
  r14.reactors = 3;
  // In R14 this bit is the linetype-by-layer flag, so false must come back as linetype_by_layer
  // false, alongside the stored entity mode and the three reactors.
  r14.flag = false;  // a linetype handle follows the layer
  r14.r14_no_links = false;
  Decoded d = decode(DwgVersion::r14, r14);
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.sentinel_follows);
  EXPECT_EQ(d.layout.entity_mode, 0);
  EXPECT_EQ(d.num_reactors, 3u);
  EXPECT_FALSE(d.layout.linetype_by_layer);
  EXPECT_FALSE(d.layout.no_links);
  EXPECT_FALSE(d.xdic_missing);

  Fields linked;
  linked.flag = false;
  // In R2000 the same bit is the no-links flag, so false clears no_links and leaves xdic_missing
  // unset.
  d = decode(DwgVersion::r2000, linked);
  EXPECT_FALSE(d.layout.no_links);
  EXPECT_FALSE(d.xdic_missing);
  EXPECT_EQ(d.layout.entity_mode, 2);

  // From R2004 on, the bit marks a missing xdictionary; the default true sets both xdic_missing
  // and no_links.
  for (const DwgVersion version : {DwgVersion::r2004, DwgVersion::r2007, DwgVersion::r2018}) {
    Fields no_xdic;
    no_xdic.entity_mode = 1;
    d = decode(version, no_xdic);
    EXPECT_TRUE(d.xdic_missing);
    EXPECT_TRUE(d.layout.no_links);
    EXPECT_EQ(d.layout.entity_mode, 1);
  }
}

TEST(ReadEntityCommon, NonGraphicObjectsReadOnlyTheirFlags) {
  struct Case {
    DwgVersion version;
    unsigned flag_bits;
  };
  // R14 and R2000 take no flag bits, R2004 and R2010 one, R2013 and R2018 two; the sentinel right
  // after the bits checks each count, and the leading bit long (7) must not show up as reactors.
  const Case cases[] = {{DwgVersion::r14, 0},   {DwgVersion::r2000, 0}, {DwgVersion::r2004, 1},
                        {DwgVersion::r2010, 1}, {DwgVersion::r2013, 2}, {DwgVersion::r2018, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    BitWriter w;
    w.write_bl(7);
    for (unsigned i = 0; i < c.flag_bits; ++i) w.write_b(true);
    w.write_rc(kSentinel);
    dwg::BitReader reader(w.bytes().data(), w.bytes().size());
    cad::Entity entity;
    dwg::EntityHandleLayout layout;
    ASSERT_TRUE(
        dwg::read_entity_common(dwg::VersionFeatures(c.version), reader, false, entity, layout));
    EXPECT_EQ(reader.read_rc(), kSentinel);
    EXPECT_EQ(layout.num_reactors, 0u);
    EXPECT_EQ(entity.color_index, 256);
  }
}

TEST(ReadEntityCommon, TruncatedDataFails) {
  for (const DwgVersion version : {DwgVersion::r14, DwgVersion::r2000, DwgVersion::r2018}) {
    BitWriter w;
    write_common(w, version, Fields{});
    // Dropping the last byte leaves the final fields unreadable, so read_entity_common has to
    // report failure instead of returning a partly read entity.
    const std::vector<std::uint8_t> bytes(w.bytes().begin(), w.bytes().end() - 1);
    dwg::BitReader reader(bytes.data(), bytes.size());
    cad::Entity entity;
    dwg::EntityHandleLayout layout;
    EXPECT_FALSE(
        dwg::read_entity_common(dwg::VersionFeatures(version), reader, true, entity, layout))
        << static_cast<int>(version);
  }
}

}  // namespace
