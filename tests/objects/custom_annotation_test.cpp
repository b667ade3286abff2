/*
 * Tests custom annotation decoding, which turns the raw doubles and strings of custom class
 * objects into notes, leaders, datum-target bubbles and wipeout frames. It also covers the
 * counters and string and reference maps kept in CustomAnnotationState, handle-stream limits,
 * cached type lookups and escaping in debug output. Objects are built with BitWriter as main data
 * followed by an optional handle stream. AnnotationRun feeds them in order to
 * decode_custom_annotation against one shared state and graph, so counters and numbering
 * accumulate across calls. Drawing wraps a framed R2000 object image for tests that go through the
 * parser and its locator.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/entities/annotation_graph.h"
#include "dwg/entities/annotation_points.h"
#include "dwg/entities/custom_annotation.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/object_types.h"
#include "tests/support/bit_writer.h"
#include "tests/support/object_image.h"

namespace custom_annotation_test {

using cad::GeometryKind;
using cad::Point3f;
using dwg::DoublePair;
using dwg::DwgVersion;
using testsupport::BitWriter;

// Class numbers for the custom classes. add_classes binds each one to its name, so the decoder
// sees them only through sections.classes_by_number.
constexpr std::int32_t kNote = 500;
constexpr std::int32_t kDatum = 501;
constexpr std::int32_t kWipeout = 502;
constexpr std::int32_t kField = 503;
constexpr std::int32_t kFieldList = 504;
constexpr std::int32_t kLineResource = 505;
constexpr std::int32_t kWipeoutVariables = 506;
constexpr std::int32_t kNoteTemplate = 507;
constexpr std::int32_t kDatumStyle = 508;
constexpr std::int32_t kCallout = 509;
// Fixed types come from the library's codes; they fill the lookup map and build the dictionary,
// xrecord and line objects.
constexpr std::int32_t kDictionary = dwg::kTypeDictionary;
constexpr std::int32_t kXrecord = dwg::kTypeXrecord;
constexpr std::int32_t kLine = dwg::kTypeLine;

void add_classes(dwg::DwgSections& sections) {
  sections.classes_by_number = {{kNote, {"ACMNOTE", false}},
                                {kDatum, {"AcmDatumTarget", false}},
                                {kWipeout, {"WIPEOUT", true}},
                                {kField, {"FIELD", false}},
                                {kFieldList, {"FIELDLIST", false}},
                                {kLineResource, {"ACMLINERES", false}},
                                {kWipeoutVariables, {"WIPEOUTVARIABLES", false}},
                                {kNoteTemplate, {"ACMNOTETEMPLATE", false}},
                                {kDatumStyle, {"ACMDATUMTARGETSTYLE", false}},
                                {kCallout, {"ACMCALLOUT", false}}};
}

// An object's bytes: the main data, then the handle stream.
struct TestObject {
  std::vector<std::uint8_t> bytes;
  dwg::PreparedObject framing;
};

// The parts are concatenated with no padding between them. handle_stream_start is therefore
// exactly main.bit_size() and size_bits is unpadded, and an empty handles writer gives a
// zero-length stream.
TestObject make_object(std::int32_t type, const BitWriter& main, const BitWriter& handles = {}) {
  BitWriter all;
  all.append(main);
  all.append(handles);
  TestObject object;
  object.bytes = all.bytes();
  object.framing.type = static_cast<std::uint16_t>(type);
  object.framing.size_bytes = object.bytes.size();
  object.framing.size_bits = all.bit_size();
  object.framing.handle_stream_start = main.bit_size();
  object.framing.handle_stream_bits = handles.bit_size();
  return object;
}

// Raw bytes for the probes: each string with a NUL, then each pair with a
// zero double after it, so that no other pair of doubles qualifies.
BitWriter raw_data(const std::vector<std::string>& strings, const std::vector<DoublePair>& pairs) {
  BitWriter w;
  for (const std::string& text : strings) {
    for (const char c : text) w.write_rc(static_cast<std::uint8_t>(c));
    w.write_rc(0);
  }
  for (const DoublePair& pair : pairs) {
    w.write_rd(pair.x);
    w.write_rd(pair.y);
    w.write_rd(0.0);
  }
  return w;
}

// R2007+ main data: `pad` bits, then a string stream of `strings`.
BitWriter stream_data(const std::vector<std::u16string>& strings, unsigned pad = 5) {
  BitWriter w;
  for (unsigned i = 0; i < pad; ++i) w.write_bit(false);
  BitWriter stream;
  for (const std::u16string& text : strings) stream.write_tu(text);
  // The string stream follows the pad bits. Field tests pass reader_bit 5 to match the default
  // pad.
  w.write_string_stream(stream);
  return w;
}

BitWriter refs(const std::vector<std::pair<std::uint8_t, std::uint64_t>>& list) {
  BitWriter w;
  for (const auto& [code, value] : list) w.write_handle(code, value);
  return w;
}

// decode_custom_annotation over objects in order, with a type map as lookup.
struct AnnotationRun {
  // Registers the custom classes once. Version defaults to R2010, so objects are read with
  // from_r2007 set.
  AnnotationRun() { add_classes(sections); }

  // Each call uses a template on layer 4 with colour 5 in paper space, so outputs show which
  // template fields are kept or overridden. The lookup answers from types and returns 0 for any
  // handle not in it.
  void decode(const TestObject& object, std::uint64_t handle, bool graphic = false,
              std::uint64_t reader_bit = 0) {
    const dwg::ObjectView view(object.bytes.data(), object.bytes.size(), handle, object.framing,
                               version.from_r2007);
    cad::Entity tmpl;
    tmpl.handle = handle;
    tmpl.layer = 4;
    tmpl.color_index = 5;
    tmpl.space = cad::kPaperSpace;
    const dwg::ObjectTypeLookup lookup = [this](std::uint64_t h) {
      const auto found = types.find(h);
      return found == types.end() ? 0 : found->second;
    };
    dwg::decode_custom_annotation({view, graphic, tmpl, reader_bit}, version, sections, lookup,
                                  state, graph);
  }

  const std::vector<cad::Entity>& entities() const { return graph.entities(); }

  dwg::DwgSections sections;
  std::unordered_map<std::uint64_t, std::int32_t> types;
  // Shared across decode calls, so counters, samples and ordinals build up over a run.
  dwg::CustomAnnotationState state;
  cad::SceneGraph graph;
  dwg::VersionFeatures version{DwgVersion::r2010};
};

// A tolerance of 0.01 covers float rounding in derived corners and leader ends.
void expect_point(const Point3f& actual, const Point3f& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-2f);
  EXPECT_NEAR(actual.y, expected.y, 1e-2f);
  EXPECT_NEAR(actual.z, expected.z, 1e-2f);
}

TEST(AnnotationPoints, NoteTextAndAnchor) {
  struct Case {
    const char* name;
    std::vector<std::string> strings;
    std::string best;
  };
  const Case cases[] = {
      {"most letters wins", {"Detail B", "GENERAL NOTES", "abc def"}, "GENERAL NOTES"},
      {"a word without a space or break is no note", {"ABCDEFGHIJKLMNOPQRST"}, ""},
      {"a paragraph break counts", {"FIRSTLINE\\PSECOND"}, "FIRSTLINE\\PSECOND"},
      {"the longer of equal letter counts", {"ABCD EFGH", "ABCD  EFGH"}, "ABCD  EFGH"},
      {"mostly unprintable", {"ABCD EFGH\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dwg::best_note_text(c.strings), c.best) << c.name;

  // The anchor comes out as the middle point (150, 300). When one point is 2e6 away and another is
  // NaN, no anchor is returned.
  const auto anchor = dwg::note_anchor({{50, 300}, {150, 300}, {200, 200}});
  ASSERT_TRUE(anchor.has_value());
  EXPECT_EQ(*anchor, Point3f(150, 300, 0));
  EXPECT_FALSE(dwg::note_anchor({{50, 300}, {2e6, 300}, {NAN, 300}}).has_value());
}

TEST(AnnotationPoints, PlausiblePointsAndSpacing) {
  // Points closer than 1 count once; with 3 points no median filter runs.
  EXPECT_EQ(dwg::collect_plausible_points({{1000, 1000}, {1000.5, 1000}, {1e5, 1e5}, {99, 500}}, 8),
            (std::vector<Point3f>{{1000, 1000, 0}, {1e5, 1e5, 0}}));
  // From 4 points on a far outlier goes.
  const std::vector<DoublePair> cluster = {
      {1000, 1000}, {1010, 1000}, {1020, 1000}, {1000, 1010}, {9e5, 9e5}};
  // Cap 8 keeps the four clustered points left after the outlier is filtered, and cap 2 stops at
  // two.
  EXPECT_EQ(dwg::collect_plausible_points(cluster, 8).size(), 4u);
  EXPECT_EQ(dwg::collect_plausible_points(cluster, 2).size(), 2u);
  // A single point has no neighbour and gets 50. For three points the nearest-neighbour distances
  // are 5, 5 and 10, whose median is 5.
  EXPECT_FLOAT_EQ(dwg::median_neighbour_distance({{0, 0, 0}}), 50.0f);
  EXPECT_FLOAT_EQ(dwg::median_neighbour_distance({{0, 0, 0}, {3, 4, 0}, {3, 14, 0}}), 5.0f);
}

TEST(AnnotationPoints, LeaderPathStartsAtTheMostIsolatedPointAndReaches400) {
  // The isolated point starts; the path follows nearest neighbours.
  EXPECT_EQ(dwg::build_leader_path({{1300, 1100}, {1000, 1000}, {1300, 1000}}),
            (std::vector<Point3f>{{1000, 1000, 0}, {1300, 1000, 0}, {1300, 1100, 0}}));
  // A 100 long path gets a point that makes it 400 long.
  const std::vector<Point3f> path = dwg::build_leader_path({{1000, 1000}, {1100, 1000}});
  ASSERT_EQ(path.size(), 3u);
  expect_point(path[2], {1400, 1000, 0});
  // A single point makes no path.
  EXPECT_TRUE(dwg::build_leader_path({{1000, 1000}}).empty());
}

// Radii grow with distance, floor at 12 for 100 and cap at 60 for 1000. Zero and infinite
// distances both get 28, and 500 gives 40, the same as the bubble in the first datum-target case.
TEST(AnnotationPoints, BubbleRadius) {
  const std::pair<float, float> cases[] = {{100, 12}, {500, 40}, {1000, 60}, {0, 28}};
  for (const auto& [distance, radius] : cases) {
    EXPECT_FLOAT_EQ(dwg::bubble_radius({0, 0, 0}, {distance, 0, 0}), radius) << distance;
  }
  EXPECT_FLOAT_EQ(dwg::bubble_radius({0, 0, 0}, {INFINITY, 0, 0}), 28.0f);
}

// Two strings and three points in raw data give one MTEXT, holding the string with the most
// letters, at the path's first point, followed by one line per path segment. The text keeps layer,
// colour and handle from the template and the lines get colour 3. Every output is moved to model
// space although the template is in paper space.
TEST(CustomAnnotation, NoteGetsItsBestTextAndLeaderPath) {
  AnnotationRun run;
  run.decode(make_object(kNote, raw_data({"Detail B", "GENERAL NOTES"},
                                         {{1000, 1000}, {1300, 1000}, {1300, 1100}})),
             0x40);
  ASSERT_EQ(run.entities().size(), 3u);
  const cad::Entity& text = run.entities()[0];
  EXPECT_EQ(text.kind, GeometryKind::mtext);
  EXPECT_EQ(text.text()->text, "GENERAL NOTES");
  EXPECT_EQ(text.text()->insertion, Point3f(1000, 1000, 0));
  EXPECT_FLOAT_EQ(text.text()->height, 39.375f);
  EXPECT_EQ(text.color_index, 5);
  EXPECT_EQ(text.layer, 4);
  EXPECT_EQ(text.handle, 0x40u);
  const Point3f expected[] = {{1000, 1000, 0}, {1300, 1000, 0}, {1300, 1100, 0}};
  for (std::size_t i = 1; i < 3; ++i) {
    const cad::Entity& line = run.entities()[i];
    ASSERT_EQ(line.kind, GeometryKind::line);
    EXPECT_EQ(line.line()->start, expected[i - 1]);
    EXPECT_EQ(line.line()->end, expected[i]);
    EXPECT_EQ(line.color_index, 3);
  }
  for (const cad::Entity& entity : run.entities()) EXPECT_EQ(entity.space, cad::kModelSpace);
  // Each note adds one text fallback and one leader proxy.
  EXPECT_EQ(run.state.custom_text_fallbacks, 1u);
  EXPECT_EQ(run.state.custom_note_leader_proxies, 1u);
}

// Graphic notes, templates, styles and fixed type 44 produce nothing and touch none of the three
// counters, even when given a note-like string and two points.
TEST(CustomAnnotation, NoProxyForGraphicNotesTemplatesStylesOrFixedTypes) {
  struct Case {
    const char* name;
    std::int32_t type;
    bool graphic;
  };
  const Case cases[] = {{"graphic note", kNote, true},
                        {"note template", kNoteTemplate, false},
                        {"datum target style", kDatumStyle, false},
                        {"fixed type", 44, false}};
  const BitWriter data = raw_data({"GENERAL NOTES"}, {{1000, 1000}, {1500, 1000}});
  for (const Case& c : cases) {
    AnnotationRun run;
    run.decode(make_object(c.type, data), 0x40, c.graphic);
    EXPECT_TRUE(run.entities().empty()) << c.name;
    EXPECT_EQ(run.state.custom_text_fallbacks + run.state.custom_note_leader_proxies +
                  run.state.custom_datum_target_proxies,
              0u)
        << c.name;
  }
}

TEST(CustomAnnotation, DatumTargetGetsLeaderBubbleAndOrdinal) {
  struct Case {
    const char* name;
    double distance;        // from the first point to the second, along x
    std::uint64_t earlier;  // datum targets rendered before
    float radius;           // of the bubble
    float leader_end;       // x - 1000 of the leader's end
    const char* label;
    float label_height;
  };
  // A distance of 312.5 gives radius 25. The leader runs from the bubble edge at x+25, and its end
  // is pushed from 312.5 to 425 so that it is 400 long. At distance 500 the leader from 40 to 500
  // is already longer and keeps its end. Nine earlier targets give the label 10.
  const Case cases[] = {
      {"a far target keeps the leader's end", 500, 0, 40, 500, "1", 22},
      {"a near target is passed to make the leader 400 long", 312.5, 0, 25, 425, "1", 18},
      {"two-digit labels are smaller", 312.5, 9, 25, 425, "10", 14.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnotationRun run;
    run.state.custom_datum_target_proxies = c.earlier;
    run.decode(make_object(kDatum, raw_data({}, {{1000, 1000}, {1000 + c.distance, 1000}})), 0x50);
    ASSERT_EQ(run.entities().size(), 3u);
    const cad::Entity& leader = run.entities()[0];
    ASSERT_EQ(leader.kind, GeometryKind::line);
    // The leader starts on the bubble's edge, one radius along x from the centre at the first
    // point.
    expect_point(leader.line()->start, {1000 + c.radius, 1000, 0});
    expect_point(leader.line()->end, {1000 + c.leader_end, 1000, 0});
    const cad::Entity& bubble = run.entities()[1];
    ASSERT_EQ(bubble.kind, GeometryKind::circle);
    EXPECT_EQ(bubble.circle()->center, Point3f(1000, 1000, 0));
    EXPECT_FLOAT_EQ(bubble.circle()->major_radius, c.radius);
    EXPECT_EQ(bubble.color_index, 2);
    const cad::Entity& label = run.entities()[2];
    ASSERT_EQ(label.kind, GeometryKind::text);
    EXPECT_EQ(label.text()->text, c.label);
    EXPECT_FLOAT_EQ(label.text()->height, c.label_height);
    EXPECT_EQ(label.text()->horizontal_alignment, 1);
    // Each datum target adds to the proxy count that also serves as its ordinal, and adds one
    // label.
    EXPECT_EQ(run.state.custom_datum_target_proxies, c.earlier + 1);
    EXPECT_EQ(run.state.custom_datum_target_labels, 1u);
  }
  // Datum targets are numbered in object order.
  AnnotationRun run;
  const TestObject datum = make_object(kDatum, raw_data({}, {{1000, 1000}, {1500, 1000}}));
  // The same object decoded under two handles yields six entities, with the labels at indices 2
  // and 5.
  run.decode(datum, 0x50);
  run.decode(datum, 0x51);
  ASSERT_EQ(run.entities().size(), 6u);
  EXPECT_EQ(run.entities()[2].text()->text, "1");
  EXPECT_EQ(run.entities()[5].text()->text, "2");
}

// The data of a wipeout after its common data.
BitWriter wipeout_data(double width) {
  BitWriter w;
  w.write_bl(0);  // class version
  // The insertion point comes first, then the u and v vectors, each 31.707743 long along one axis.
  w.write_3bd(271.921129, 3.988123, 0.0);
  w.write_3bd(31.707743, 0.0, 0.0);
  w.write_3bd(0.0, 31.707743, 0.0);
  // Width and height are raw doubles. A width of 0 makes the size degenerate.
  w.write_rd(width);
  w.write_rd(1.0);
  w.write_bs(7);
  return w;
}

// With width 1 the frame is the insertion point plus the u and v vectors. Its corners run (x,y),
// (x+side,y), (x,y+side), (x+side,y+side) in that order, as a four-corner solid moved to model
// space.
TEST(CustomAnnotation, WipeoutFrameFromItsInsertionAndPixelVectors) {
  AnnotationRun run;
  run.decode(make_object(kWipeout, wipeout_data(1.0)), 0x60, true);
  ASSERT_EQ(run.entities().size(), 1u);
  const cad::Entity& wipeout = run.entities()[0];
  ASSERT_EQ(wipeout.kind, GeometryKind::solid);
  const auto& solid = *wipeout.payload<GeometryKind::solid>();
  EXPECT_EQ(solid.corner_count, 4);
  const float x = 271.921129f;
  const float y = 3.988123f;
  const float side = 31.707743f;
  const Point3f corners[] = {
      {x, y, 0}, {x + side, y, 0}, {x, y + side, 0}, {x + side, y + side, 0}};
  for (int i = 0; i < 4; ++i) expect_point(solid.corners[i], corners[i]);
  EXPECT_EQ(wipeout.color_index, 7);
  EXPECT_EQ(wipeout.space, cad::kModelSpace);

  // No frame from a degenerate size or from data too short for one.
  AnnotationRun other;
  other.decode(make_object(kWipeout, wipeout_data(0.0)), 0x60, true);
  BitWriter variables;
  variables.write_bs(1);
  other.decode(make_object(kWipeoutVariables, variables), 0x61, false);
  EXPECT_TRUE(other.entities().empty());
}

// Ten fields, with F0 twice. The samples keep the first eight distinct texts, dropping the repeat
// and F8, while every field object is still counted. Each field's stream holds an empty string
// before its text.
TEST(CustomAnnotation, FieldSamplesAreDistinctAndAtMostEight) {
  AnnotationRun run;
  const std::u16string texts[] = {u"F0", u"F0", u"F1", u"F2", u"F3",
                                  u"F4", u"F5", u"F6", u"F7", u"F8"};
  std::uint64_t handle = 0x70;
  for (const std::u16string& text : texts) {
    // reader_bit 5 matches the five pad bits before the string stream.
    run.decode(make_object(kField, stream_data({u"", text})), handle++, false, 5);
  }
  run.decode(make_object(kFieldList, stream_data({u"LIST"})), handle, false, 5);
  EXPECT_EQ(run.state.custom_field_objects, 10u);
  EXPECT_EQ(run.state.custom_field_lists, 1u);
  EXPECT_EQ(run.state.custom_field_samples,
            (std::vector<std::string>{"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7"}));

  // Before R2007 no string stream holds a field's strings: no finding.
  AnnotationRun r2000;
  r2000.version = dwg::VersionFeatures(DwgVersion::r2000);
  BitWriter field;
  field.write_tv("F0");
  r2000.decode(make_object(kField, field), 0x90);
  r2000.decode(make_object(kFieldList, field), 0x91);
  EXPECT_EQ(r2000.state.custom_field_objects, 0u);
  EXPECT_TRUE(r2000.state.custom_field_samples.empty());
  // A field list is counted whatever the version.
  EXPECT_EQ(r2000.state.custom_field_lists, 1u);
}

// For object handle 0x80 the references become 0x10, 0x83 (code 0xA adds 3) and 0x7F (code 8
// subtracts one), and the null code-0 entry is dropped. The repeated ACAD_GROUP and the empty
// string leave two dictionary strings.
TEST(CustomAnnotation, DictionaryAndXrecordStringsAndReferences) {
  AnnotationRun run;
  const BitWriter handles = refs({{5, 0x10}, {0, 0}, {0xA, 3}, {8, 0}});
  run.decode(make_object(kDictionary, stream_data({u"ACAD_GROUP", u"", u"ACAD_GROUP", u"LAYOUT"}),
                         handles),
             0x80);
  run.decode(make_object(kDictionary, stream_data({u"", u""})), 0x81);
  run.decode(make_object(kXrecord, stream_data({u"DATA"}), refs({{3, 0x12}})), 0x82);
  const dwg::CustomAnnotationState& state = run.state;
  EXPECT_EQ(state.custom_dictionary_strings.at(0x80),
            (std::vector<std::string>{"ACAD_GROUP", "LAYOUT"}));
  EXPECT_EQ(state.custom_dictionary_refs.at(0x80), (std::vector<std::uint64_t>{0x10, 0x83, 0x7F}));
  // All-empty strings make no entry; the reference list is there all the same.
  EXPECT_EQ(state.custom_dictionary_strings.count(0x81), 0u);
  EXPECT_TRUE(state.custom_dictionary_refs.at(0x81).empty());
  EXPECT_EQ(state.custom_xrecord_strings.at(0x82), std::vector<std::string>{"DATA"});
  EXPECT_EQ(state.custom_xrecord_refs.at(0x82), std::vector<std::uint64_t>{0x12});
}

// The types map marks 0x10 and 0x11 as dictionary and xrecord, and each becomes a node once
// despite the repeat. 0x12 has another type and lands in no set, while 0x99 is unresolved. The
// line resource's references resolve to two distinct lines and two unresolved handles, and both
// objects' unresolved handles share one set.
TEST(CustomAnnotation, ReferencedNodesAndLineResources) {
  AnnotationRun run;
  run.types = {{0x10, kDictionary}, {0x11, kXrecord}, {0x12, 51}, {0x20, kLine}, {0x21, kLine}};
  run.decode(make_object(kNote, BitWriter{},
                         refs({{5, 0x10}, {5, 0x10}, {5, 0x11}, {5, 0x12}, {5, 0x99}})),
             0x40);
  run.decode(make_object(kLineResource, BitWriter{},
                         refs({{5, 0x20}, {5, 0x20}, {5, 0x21}, {5, 0x97}, {5, 0x98}})),
             0x41);
  const dwg::CustomAnnotationState& state = run.state;
  EXPECT_EQ(state.custom_dictionary_nodes, dwg::HandleSet{0x10});
  EXPECT_EQ(state.custom_xrecord_nodes, dwg::HandleSet{0x11});
  EXPECT_EQ(state.custom_unresolved_refs, (dwg::HandleSet{0x97, 0x98, 0x99}));
  EXPECT_EQ(state.custom_line_targets, (dwg::HandleSet{0x20, 0x21}));
  EXPECT_EQ(state.custom_line_resource_refs, 2u);
  EXPECT_EQ(state.custom_line_resource_unresolved_refs, 2u);
}

// read_annotation_handles runs with a cap of 48. Seven bits hold no full handle. A reference that
// claims four value bytes with only one present ends the list but keeps what came before, and 60
// handles are cut to 48.
TEST(CustomAnnotation, HandleStreamLimits) {
  const auto handles_of = [](const BitWriter& stream) {
    const TestObject object = make_object(kNote, BitWriter{}, stream);
    const dwg::ObjectView view(object.bytes.data(), object.bytes.size(), 0x40, object.framing,
                               false);
    return dwg::read_annotation_handles(view, 48);
  };
  BitWriter seven;
  seven.write_bits(0x51, 7);
  EXPECT_TRUE(handles_of(seven).empty());
  BitWriter damaged = refs({{5, 0x10}, {5, 0x11}});
  damaged.write_rc(0x54);  // code 5 with four value bytes, one present
  damaged.write_rc(0x12);
  EXPECT_EQ(handles_of(damaged), (std::vector<std::uint64_t>{0x10, 0x11}));
  BitWriter many;
  for (std::uint64_t i = 1; i <= 60; ++i) many.write_handle(5, i);
  EXPECT_EQ(handles_of(many).size(), 48u);
}

// The framed objects of a small R2000 drawing with its classes.
struct Drawing {
  // Sets up an R2000 parser over the image's bytes and handle offsets with a fresh locator. The
  // locator's scan_count shows when a byte scan ran.
  explicit Drawing(const testsupport::ObjectImage& image) {
    parser.set_version(DwgVersion::r2000);
    add_classes(parser.sections);
    parser.sections.object_data = image.data;
    parser.sections.handle_offsets = image.handle_offsets();
    parser.locator = std::make_unique<dwg::ObjectLocator>(DwgVersion::r2000, &parser.sections);
  }

  dwg::DwgParser parser;
  dwg::ParseContext context;
};

// annotation_object_type answers both a known and an unknown handle without a scan, whereas
// peek_object_type scans for the unknown one. Once object_data is cleared, the annotation lookup
// still answers kLine from its cache, while peek_object_type now gets 0.
TEST(AnnotationTypes, CachedPerConversionAndNeverScanned) {
  testsupport::ObjectImage image;
  image.add(0x30, testsupport::line_object(DwgVersion::r2000, 0x30, 0, 0, 1, 1));
  Drawing drawing(image);
  EXPECT_EQ(dwg::annotation_object_type(drawing.parser, drawing.context, 0x30), kLine);
  EXPECT_EQ(dwg::annotation_object_type(drawing.parser, drawing.context, 0x99), 0);
  EXPECT_EQ(drawing.parser.locator->scan_count, 0u);
  // The block-header lookups still scan.
  EXPECT_EQ(dwg::peek_object_type(drawing.parser, drawing.context, 0x99), 0);
  EXPECT_EQ(drawing.parser.locator->scan_count, 1u);
  // Later annotation lookups answer from the cache.
  drawing.parser.sections.object_data.clear();
  EXPECT_EQ(dwg::annotation_object_type(drawing.parser, drawing.context, 0x30), kLine);
  EXPECT_EQ(dwg::peek_object_type(drawing.parser, drawing.context, 0x30), 0);
}

// A callout referencing 40 handles that no object has.
testsupport::ObjectParts callout(std::uint64_t handle, std::uint64_t first_missing) {
  testsupport::ObjectParts parts =
      testsupport::object_start(DwgVersion::r2000, kCallout, handle, false);
  testsupport::write_object_common(parts.after_size);
  // Each callout's 40 handles count up from first_missing, so two callouts give 80 distinct
  // missing references.
  for (std::uint64_t i = 0; i < 40; ++i) parts.handles.write_handle(5, first_missing + i);
  return parts;
}

// Two callouts with 80 missing references come first, then a line whose recorded offset lies 100
// bytes past the data. Parsing still finds the line and scans exactly once, so the annotation
// lookups for missing handles use no scans. The 80 are reported in one diagnostic.
TEST(AnnotationTypes, LookupsLeaveTheRecoveryBudgetToTheLoop) {
  testsupport::ObjectImage image;
  image.add(0x20, callout(0x20, 0x1000));
  image.add(0x21, callout(0x21, 0x2000));
  image.add(0x30, testsupport::line_object(DwgVersion::r2000, 0x30, 1, 2, 3, 4));
  image.offsets[0x30] = image.data.size() + 100;  // only a byte scan finds the line
  Drawing drawing(image);
  cad::SceneGraph graph;
  ASSERT_TRUE(drawing.parser.parse_objects(graph).ok());
  ASSERT_EQ(graph.entities().size(), 1u);
  EXPECT_EQ(graph.entities()[0].handle, 0x30u);
  EXPECT_EQ(graph.entities()[0].line()->end, Point3f(3, 4, 0));
  EXPECT_EQ(drawing.parser.locator->scan_count, 1u);
  bool reported = false;
  for (const cad::Diagnostic& d : graph.diagnostics()) {
    if (d.code != "custom_annotation_graph_unresolved_refs") continue;
    reported = true;
    EXPECT_EQ(d.count, 80);
  }
  EXPECT_TRUE(reported);
}

// A newline is allowed because each debug line ends in one. Any other byte below 0x20, or 0x7F,
// counts as a control byte.
bool has_control_bytes(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\n' && (byte < 0x20 || byte == 0x7F)) return true;
  }
  return false;
}

// In a fresh process with the switch on: decodes a field whose class name
// and string hold control bytes, with its standard error in an unnamed
// temporary file, which nothing outlives; exits 0 when the lines show them
// escaped.
[[noreturn]] void decode_with_debug_and_exit() {
  // Set before decoding so that this run writes its debug lines.
  setenv("VQ_DWG_DEBUG", "1", 1);
  std::FILE* log = std::tmpfile();
  // Exit code 2 tells a missing temporary file apart from failed checks.
  if (log == nullptr) std::_Exit(2);
  // File descriptor 2 now points at the temporary file, so anything written to standard error
  // lands in it.
  dup2(fileno(log), 2);
  AnnotationRun run;
  // The class name ends in an ESC byte and the field string holds a newline; both must appear
  // escaped.
  run.sections.classes_by_number[kField] = {"FIELD\x1b", false};
  run.types = {{0x10, kDictionary}};
  run.decode(make_object(kField, stream_data({u"a\nb"}), refs({{5, 0x10}, {0, 0}})), 0x20, false,
             5);
  // Flush before rewinding so that buffered standard error output is in the file.
  std::fflush(stderr);
  std::rewind(log);
  std::string text;
  for (int c = std::fgetc(log); c != EOF; c = std::fgetc(log)) text += static_cast<char>(c);
  // Handles appear in decimal, 0x20 as 32 and 0x10 as 16, and the null reference shows only its
  // code.
  const bool ok =
      !has_control_bytes(text) &&
      text.find("[DWG] custom_annotation_sample type=503 class='FIELD\\x1b' handle=32 ") !=
          std::string::npos &&
      text.find("[DWG] custom_t_strings class='FIELD\\x1b' handle=32 values='a\\x0ab'\n") !=
          std::string::npos &&
      text.find(
          "[DWG] annotation_handles class='FIELD\\x1b' handle=32 "
          "refs=0:16(code=5,obj=42,type='')|1:0(code=0)\n") != std::string::npos;
  // _Exit skips destructors and atexit handlers in this child process.
  std::_Exit(ok ? 0 : 1);
}

// Runs the check in a child process via EXPECT_EXIT. The threadsafe style re-executes the test
// binary for the child, and the previous style is restored afterwards.
TEST(CustomAnnotation, DebugLinesEscapeFileStrings) {
  const std::string saved_style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(decode_with_debug_and_exit(), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, saved_style);
}

}  // namespace custom_annotation_test
