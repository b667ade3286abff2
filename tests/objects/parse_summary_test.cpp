/*
 * Exercises report_parse_summary, which reads a parser state and a parse context and appends
 * diagnostics to a scene graph. Each test fills a Summary by hand, runs the report once, and
 * checks the diagnostic codes, their order, counts, areas and messages. Counts larger than a
 * 32-bit signed int come out clamped to 2147483647. The dictionary tests also check that the
 * report grows the context's dictionary and xrecord handle sets in place. The last test runs the
 * report in a child process with debug output on and matches its exact debug lines.
 */
#include "dwg/post/parse_summary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/debug_log.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/post/summary_graph.h"

namespace dwg {
namespace parse_summary_test {

// A parser state with classes, and a context the test fills by hand.
struct Summary {
  ParserState state;
  ParseContext context;
  cad::SceneGraph graph;

  // The version set here is what the viewport diagnostic reports as "R2010/AC1024"; other
  // diagnostics, such as the offset-recovered one, leave their version empty.
  Summary() { state.set_version(DwgVersion::r2010); }
  // Registers a class name under an object type number and records how many objects of that type
  // were counted; the classification tests rely on both the name and the count.
  void add_class(std::int32_t type, std::uint64_t count, const char* name) {
    state.sections.classes_by_number[type] = DwgClass{name, false};
    context.counters.objects_by_type[type] = count;
  }
  // Runs the report and returns every diagnostic in the graph. only() reads the same list without
  // running the report, so run() or codes() must come first.
  const std::vector<cad::Diagnostic>& run() {
    report_parse_summary(state, context, graph);
    return graph.diagnostics();
  }
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const cad::Diagnostic& d : run()) out.push_back(d.code);
    return out;
  }
  // Returns the single diagnostic with the given code, adding a test failure if it is missing or
  // appears twice. When it is missing, a static default Diagnostic is returned, so the caller's
  // field checks fail instead of dereferencing null.
  const cad::Diagnostic& only(const char* code) {
    const cad::Diagnostic* found = nullptr;
    for (const cad::Diagnostic& d : graph.diagnostics()) {
      if (d.code != code) continue;
      EXPECT_EQ(found, nullptr) << code << " twice";
      found = &d;
    }
    static const cad::Diagnostic kNone;
    EXPECT_NE(found, nullptr) << code;
    return found != nullptr ? *found : kNone;
  }
};

// A registered class with 40 objects and a counted built-in type are not enough on their own: with
// every loop and custom counter at zero, the report adds nothing.
TEST(ParseSummary, NothingCountedAddsNothing) {
  Summary summary;
  summary.add_class(500, 40, "ACDBDICTIONARYWDFLT");
  summary.context.counters.objects_by_type[19] = 3;
  EXPECT_TRUE(summary.run().empty());
}

// The expected list fixes the order of the diagnostics, which differs from the order the fields
// are set here. 3000000000 and the all-ones 64-bit value both exceed 2147483647 and are clamped to
// it. The unresolved-refs count is the size of the set {7, 8}, 2, not its values.
TEST(ParseSummary, CountersInOrderClampedWithTheirFields) {
  Summary summary;
  LoopCounters& counters = summary.context.counters;
  CustomAnnotationState& custom = summary.context.custom;
  counters.viewport_frozen_layer_refs = 4;
  counters.framing_invalid_count = 2;
  counters.offsets_recovered = 3000000000ull;
  counters.offsets_unrecovered = 1;
  custom.custom_text_fallbacks = 1;
  custom.custom_datum_target_proxies = 2;
  custom.custom_line_resource_unresolved_refs = 5;
  custom.custom_field_lists = 0xFFFFFFFFFFFFFFFFull;
  custom.custom_context_data_objects = 2;
  custom.custom_unresolved_refs = {7, 8};
  custom.custom_detail_views = 1;
  EXPECT_EQ(summary.codes(),
            (std::vector<std::string>{
                "dwg_viewport_frozen_layers_decoded", "dwg_handle_stream_framing_invalid",
                "dwg_object_map_offset_recovered", "dwg_object_map_offset_invalid",
                "custom_annotation_text_fallback", "custom_datum_target_proxy",
                "custom_datum_target_label_proxy", "ctx.custom_line_resource_unresolved_refs",
                "custom_field_context_graph_identified", "custom_annotation_graph_unresolved_refs",
                "mechanical_detail_view_graph_identified"}));
  const cad::Diagnostic& viewport = summary.only("dwg_viewport_frozen_layers_decoded");
  EXPECT_EQ(viewport.version, "R2010/AC1024");
  EXPECT_EQ(viewport.area, "VIEWPORT/LAYER");
  EXPECT_EQ(viewport.object_type, 34);
  EXPECT_EQ(summary.only("dwg_handle_stream_framing_invalid").area, "PreparedObject");
  const cad::Diagnostic& recovered = summary.only("dwg_object_map_offset_recovered");
  EXPECT_EQ(recovered.count, 2147483647);
  EXPECT_TRUE(recovered.version.empty());
  EXPECT_EQ(summary.only("custom_datum_target_label_proxy").count, 0);
  EXPECT_EQ(summary.only("custom_field_context_graph_identified").count, 2147483647);
  EXPECT_EQ(summary.only("custom_annotation_graph_unresolved_refs").count, 2);
}

TEST(ParseSummary, FieldSamplesCutOnACharacterBoundary) {
  Summary summary;
  summary.context.custom.custom_field_objects = 2;
  // Byte 45 falls inside the two-byte character.
  std::string cut(44, 'f');
  // The sample is 44 bytes of 'f', a two-byte UTF-8 sequence, then more text. The expected message
  // keeps the 44 bytes and appends "...", so the cut backs off to the character's start rather
  // than splitting it.
  cut += "\xC3\xA9tail";
  summary.context.custom.custom_field_samples = {"%<\\AcVar Date>%", cut};
  summary.run();
  EXPECT_EQ(summary.only("custom_field_string_stream_decoded").message,
            "DWG FIELD objects were decoded through the R2007+ string stream; samples: "
            "'%<\\AcVar Date>%', '" +
                std::string(44, 'f') +
                "...'. FIELD evaluation and Mechanical label binding are still pending.");
}

TEST(ParseSummary, DictionaryClosureAndSamples) {
  Summary summary;
  CustomAnnotationState& custom = summary.context.custom;
  auto& types = summary.context.counters.object_types_by_handle;
  // 10 -> dictionary 11 -> extended record 12; 10 -> 13 of another type.
  types.set(11, 42);
  // After the run, handle 11 (type 42) has joined the dictionaries, 12 (type 79) the xrecords, and
  // 13 (type 19) neither set.
  types.set(12, 79);
  types.set(13, 19);
  custom.custom_dictionary_nodes = {10};
  custom.custom_dictionary_refs[10] = {11, 13};
  custom.custom_dictionary_refs[11] = {12};
  // The duplicate "PLAIN" shows up only once among the samples.
  custom.custom_dictionary_strings[10] = {"PLAIN", "ACAD_FIELD", "PLAIN"};
  // The last string is 41 bytes of 'S' and a three-byte UTF-8 sequence; in the message it becomes
  // its first 37 bytes followed by "...".
  custom.custom_dictionary_strings[11] = {"ACDB_DETAILVIEW_x", "ACAD_MLEADERSTYLE",
                                          std::string(41, 'S') + "\xE2\x82\xAC"};
  custom.custom_xrecord_strings[12] = {"x"};
  summary.run();
  EXPECT_EQ(custom.custom_dictionary_nodes, (HandleSet{10, 11}));
  EXPECT_EQ(custom.custom_xrecord_nodes, (HandleSet{12}));
  const cad::Diagnostic& graph = summary.only("custom_annotation_dictionary_graph_identified");
  // 3 is the two dictionaries plus the one xrecord; the message also lists them separately.
  EXPECT_EQ(graph.count, 3);
  // The samples are in neither insertion nor alphabetical order: the detail-view name comes ahead
  // of the ACAD_ names.
  EXPECT_EQ(graph.message,
            "Custom DWG annotation/detail objects reference DICTIONARY/XRECORD graph nodes "
            "(dictionaries=2, xrecords=1); decoded dictionary string samples: "
            "'ACDB_DETAILVIEW_x', 'ACAD_FIELD', 'ACAD_MLEADERSTYLE', 'PLAIN', '" +
                std::string(37, 'S') +
                "...'; xrecords with decoded strings=1. Native dictionary entry semantics are "
                "still pending.");
}

// The 64 samples come from the dictionaries in handle order, whatever the
// order of the set.
TEST(ParseSummary, SampleLimitTakesDictionariesInHandleOrder) {
  Summary summary;
  CustomAnnotationState& custom = summary.context.custom;
  // The set names 9 before 5, yet dictionary 5 is sampled first. Its 70 strings already exceed the
  // 64 samples, so nothing from dictionary 9 is taken.
  custom.custom_dictionary_nodes = {9, 5};
  custom.custom_dictionary_strings[9] = {"FROM_NINE"};
  for (int i = 0; i < 70; ++i) {
    custom.custom_dictionary_strings[5].push_back("S" + std::to_string(100 + i));
  }
  summary.run();
  const std::string& message =
      summary.only("custom_annotation_dictionary_graph_identified").message;
  // The message shows only the first six samples, 'S100' to 'S105', and ends right after them.
  EXPECT_NE(message.find("samples: 'S100', 'S101', 'S102', 'S103', 'S104', 'S105'. Native"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("FROM_NINE"), std::string::npos);
}

TEST(ParseSummary, DictionaryClosureExpandsAtMost128) {
  Summary summary;
  CustomAnnotationState& custom = summary.context.custom;
  // A chain of 300 dictionaries from handle 1.
  custom.custom_dictionary_nodes = {1};
  // Each handle h from 1 to 300 is a dictionary referring to h + 1, so the chain could reach 301
  // nodes. The closure stops after adding 128 to the starting node, 129 in all. The diagnostic
  // count is the same 129, since there are no xrecords.
  for (std::uint64_t h = 1; h <= 300; ++h) {
    summary.context.counters.object_types_by_handle.set(h, dwg::kTypeDictionary);
    custom.custom_dictionary_refs[h] = {h + 1};
  }
  summary.run();
  EXPECT_EQ(custom.custom_dictionary_nodes.size(), 129u);
  EXPECT_EQ(summary.only("custom_annotation_dictionary_graph_identified").count, 129);
}

// Each case registers its classes from type 500 upward with their object counts. ACMNOTE with 5
// objects gives the note diagnostic a count of 2. Datum targets give proxy diagnostics when
// proxies were counted; otherwise they are reported as unsupported with their 5 objects. FIELDLIST
// and AMDIMSTD are deferred together, 2 + 1 = 3, while ACDBPLACEHOLDER's 9 objects produce
// nothing.
TEST(ParseSummary, ClassClassification) {
  struct Case {
    const char* name;
    std::uint64_t datum_proxies;
    std::vector<std::pair<const char*, std::uint64_t>> classes;
    std::vector<std::string> codes;
    std::vector<std::int32_t> counts;
  };
  // Every case has three proxy texts: its diagnostic comes first.
  const Case cases[] = {
      {"note template is support",
       0,
       {{"ACMNOTETEMPLATE", 4}},
       {"custom_annotation_support_objects_deferred"},
       {4}},
      {"note without text", 0, {{"ACMNOTE", 5}}, {"custom_note_text_unresolved"}, {2}},
      {"datum targets became proxies",
       1,
       {{"ACMDATUMTARGET", 5}},
       {"custom_datum_target_proxy", "custom_datum_target_label_proxy"},
       {1, 0}},
      {"datum targets without proxies",
       0,
       {{"ACMDATUMTARGET", 5}},
       {"unsupported_custom_annotation_objects"},
       {5}},
      {"field and std support, plain object skipped",
       0,
       {{"FIELDLIST", 2}, {"AMDIMSTD", 1}, {"ACDBPLACEHOLDER", 9}},
       {"custom_annotation_support_objects_deferred"},
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Summary summary;
    summary.context.custom.custom_text_fallbacks = 3;
    summary.context.custom.custom_datum_target_proxies = c.datum_proxies;
    std::int32_t type = 500;
    for (const auto& [name, count] : c.classes) summary.add_class(type++, count, name);
    std::vector<std::string> codes{"custom_annotation_text_fallback"};
    std::vector<std::int32_t> counts{3};
    codes.insert(codes.end(), c.codes.begin(), c.codes.end());
    counts.insert(counts.end(), c.counts.begin(), c.counts.end());
    std::vector<std::string> found_codes;
    std::vector<std::int32_t> found_counts;
    for (const cad::Diagnostic& d : summary.run()) {
      found_codes.push_back(d.code);
      found_counts.push_back(d.count);
    }
    EXPECT_EQ(found_codes, codes);
    EXPECT_EQ(found_counts, counts);
  }
}

// Types count down from 600, so type numbers don't follow the sort. The message lists classes by
// count, highest first, and by name on equal counts (MYDIM_A before MYDIM_B, both 9). It stops
// after six entries with "...", leaving out ZZCALLOUT(1), while the count 33 still adds all seven:
// 9+1+9+5+4+3+2.
TEST(ParseSummary, UnsupportedClassesByCountThenName) {
  Summary summary;
  const std::pair<const char*, std::uint64_t> classes[] = {
      {"MYDIM_B", 9},  {"ZZCALLOUT", 1}, {"MYDIM_A", 9}, {"BALLOON", 5},
      {"SECTIONX", 4}, {"VIEWX", 3},     {"LEADERX", 2}};
  std::int32_t type = 600;
  for (const auto& [name, count] : classes) summary.add_class(type--, count, name);
  summary.run();
  const cad::Diagnostic& d = summary.only("unsupported_custom_annotation_objects");
  EXPECT_EQ(d.category, "Parse gap");
  EXPECT_EQ(d.count, 33);
  EXPECT_EQ(d.message,
            "DWG custom annotation/mechanical objects are present but not fully rendered: "
            "MYDIM_A(9), MYDIM_B(9), BALLOON(5), SECTIONX(4), VIEWX(3), LEADERX(2), ....");
}

// Mixed-case names are ranked too, such as AcDbDetailViewStyle at 0 and mtext_x at 2; a name like
// OTHER falls to the last rank, 5.
TEST(ParseSummary, ClassNameRank) {
  struct Case {
    const char* name;
    std::int32_t rank;
  };
  const Case cases[] = {{"AcDbDetailViewStyle", 0},
                        {"FIELD_CONTEXT", 1},
                        {"mtext_x", 2},
                        {"CONTEXTDATA", 2},
                        {"ANNOTATION", 3},
                        {"SCALE", 3},
                        {"LAYOUT", 4},
                        {"MLEADERSTYLE", 4},
                        {"OTHER", 5}};
  for (const Case& c : cases) EXPECT_EQ(class_name_rank(c.name), c.rank) << c.name;
}

// In a fresh process with the switch on: runs the summary of a context with
// line-resource targets, a dictionary and object types, then exits.
[[noreturn]] void summarize_with_debug_and_exit() {
  setenv("VQ_DWG_DEBUG", "1", 1);
  Summary summary;
  LoopCounters& counters = summary.context.counters;
  counters.graphic_count = 5;
  counters.non_graphic_count = 2;
  counters.string_streams_prepared = 3;
  counters.objects_by_type[19] = 4;
  counters.objects_by_type[1] = 4;
  // The class name ends in the escape byte 0x1b, which the debug line prints escaped as \x1b.
  summary.add_class(501, 6, "NAME\x1b");
  cad::Entity line;
  line.layer = 2;
  line.in_block = true;
  // Three copies of one line entity on layer 2, inside a block, give entity indices 0, 1 and 2.
  for (int i = 0; i < 3; ++i) summary.graph.add_entity(cad::Entity(line));
  // Handle 90 made entities 0 and 2: the later one is reported.
  summary.context.references.entity_handles.set(0, 90);
  summary.context.references.entity_handles.set(2, 90);
  // Target 99 names no entity, so it gets no lineres line. It still counts among refs=3 in the
  // summary line, while entities=2.
  summary.context.references.entity_handles.set(1, 91);
  summary.context.custom.custom_line_targets = {91, 90, 99};
  summary.context.custom.custom_dictionary_nodes = {70};
  // The embedded newline is printed as \x0a, and the two strings are joined by '|'.
  summary.context.custom.custom_dictionary_strings[70] = {"a\nb", "c"};
  // Handle 99 has no recorded type or class, so its ref prints as type=0 with an empty class.
  summary.context.custom.custom_dictionary_refs[70] = {99};
  summary.run();
  // std::_Exit ends the child with code 0 without returning into the test framework, which is the
  // exit EXPECT_EXIT waits for.
  std::_Exit(0);
}

TEST(ParseSummary, DebugLines) {
  const std::string saved_style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style re-executes the test binary for the child, so the environment variable
  // set there stays out of this process; the previous style is restored afterwards.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is anchored at both ends, so the child's stderr must hold exactly these lines.
  // Lineres lines come in handle order, 90 before 91, and handle 90 reports entity 2, the later of
  // its two. Object types come with the larger count first (501 with 6), then by type number on
  // equal counts (1 before 19).
  const std::string expected =
      "^\\[DWG\\] parse_objects: 5 graphic, 2 non-graphic, 0 errors\n"
      "\\[DWG\\] lineres target line handle=90 entity=2 in_block=1 space=1 layer=2\n"
      "\\[DWG\\] lineres target line handle=91 entity=1 in_block=1 space=1 layer=2\n"
      "\\[DWG\\] line resources: refs=3 entities=2 in_block=2\n"
      "\\[DWG\\] prepared string streams: 3\n"
      "\\[DWG\\] custom_dictionary handle=70 strings='a\\\\x0ab'\\|'c' "
      "refs=99\\(type=0,class=''\\)\n"
      "\\[DWG\\] object_type type=501 count=6 class='NAME\\\\x1b'\n"
      "\\[DWG\\] object_type type=1 count=4 class=''\n"
      "\\[DWG\\] object_type type=19 count=4 class=''\n$";
  EXPECT_EXIT(summarize_with_debug_and_exit(), testing::ExitedWithCode(0), expected);
  GTEST_FLAG_SET(death_test_style, saved_style);
}

}  // namespace parse_summary_test
}  // namespace dwg
