// The object type table against the drawings: every fixed type code the
// samples hold has a row, its objects read as the row's kind says, and the
// authoring program's DXF export names them as the row does.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "cad/scene_graph.h"
#include "dwg/bits/object_type_codes.h"
#include "dwg/bits/object_type_table.h"
#include "dwg/container/object_view.h"
#include "dwg/entities/table_records.h"
#include "dwg/objects/dwg_parser.h"
#include "dwg/objects/object_prologue.h"
#include "tests/support/object_decode.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace {

using json = nlohmann::json;
using testsupport::TruthDrawing;

// The object of `handle` framed as the object loop frames it; nothing when
// the map has no such handle or its offset frames nothing.
std::optional<dwg::ObjectView> framed_object(const dwg::DwgParser& parser, std::uint64_t handle) {
  const auto offset = parser.sections.handle_offsets.find(handle);
  if (offset == parser.sections.handle_offsets.end()) return std::nullopt;
  const auto& data = parser.sections.object_data;
  dwg::PreparedObject framing;
  if (parser.prepare_object(data.data(), data.size(), parser.features.from_r2010, offset->second,
                            framing, dwg::kLenientFraming) != dwg::FramingError::none) {
    return std::nullopt;
  }
  return dwg::ObjectView(data.data(), data.size(), handle, framing, parser.features.from_r2007);
}

// The records in the drawing's table of each table-record row's name.
std::size_t records_in_table(const cad::SceneGraph& graph, const std::string& row_name) {
  const std::map<std::string, std::function<std::size_t()>> tables = {
      {"LAYER", [&] { return graph.layers().size(); }},
      {"LTYPE", [&] { return graph.linetypes().size(); }},
      {"STYLE", [&] { return graph.text_styles().size(); }},
      {"DIMSTYLE", [&] { return graph.text_styles().size(); }},
      {"VPORT", [&] { return graph.viewports().size(); }},
  };
  const auto found = tables.find(row_name);
  return found == tables.end() ? 0 : found->second();
}

// The object read as a table record into `graph`: the record's index, or
// -1 when it is none; nothing when it does not read as an object.
std::optional<std::int32_t> table_record_index(const dwg::DwgParser& parser, dwg::ObjectView object,
                                               cad::SceneGraph& graph) {
  const dwg::ObjectPrologue prologue(parser.features, parser.sections.object_data.size());
  std::optional<dwg::BitReader> reader = prologue.read_to_object_data(object);
  if (!reader) return std::nullopt;
  dwg::TableHandles tables;
  return dwg::parse_table_object(*reader, object, graph, parser.features, tables);
}

void expect_read_as_row(dwg::DwgParser& parser, const dwg::ObjectView& object,
                        const dwg::ObjectTypeInfo& row) {
  cad::SceneGraph graph;
  switch (row.kind) {
    case dwg::TypeKind::entity: {
      const auto decoded = testsupport::decode_object(parser, object.handle());
      ASSERT_NE(decoded, nullptr) << "not an entity";
      const auto& decoded_by_type = decoded->context.dispatch.entities_decoded_by_type;
      EXPECT_EQ(decoded_by_type.count(dwg::failure_key(object.type())), 0u) << "decoder failed";
      break;
    }
    case dwg::TypeKind::unconverted_entity: {
      const auto decoded = testsupport::decode_object(parser, object.handle());
      ASSERT_NE(decoded, nullptr) << "not an entity";
      EXPECT_EQ(decoded->context.dispatch.entities_without_decoder, 1u) << "not counted";
      break;
    }
    case dwg::TypeKind::table_record: {
      const std::optional<std::int32_t> index = table_record_index(parser, object, graph);
      ASSERT_TRUE(index.has_value()) << "not an object";
      EXPECT_GE(*index, 0) << "not a table record";
      EXPECT_EQ(records_in_table(graph, row.name), 1u) << "not a record of its table";
      break;
    }
    case dwg::TypeKind::object: {
      const std::optional<std::int32_t> index = table_record_index(parser, object, graph);
      ASSERT_TRUE(index.has_value()) << "not an object";
      EXPECT_LT(*index, 0) << "a table record";
      break;
    }
    case dwg::TypeKind::none:
      ADD_FAILURE() << "no row";
      break;
  }
}

TEST(ObjectTypeSamples, EveryObjectReadsAsItsRowSays) {
  REQUIRE_SAMPLES();
  std::set<dwg::TypeKind> kinds_met;
  for (const char* folder : {"r14", "2000", "2004", "2007", "2010", "2013", "2018", "mixed"}) {
    for (const auto& path : testsupport::sample_drawings(folder)) {
      SCOPED_TRACE(path.string());
      cad::SceneGraph graph;
      dwg::DwgParser parser;
      ASSERT_EQ(parser.load_file(path.string(), graph).code, 0);
      for (const auto& [handle, offset] : parser.sections.handle_offsets) {
        const std::optional<dwg::ObjectView> object = framed_object(parser, handle);
        if (!object || object->type() >= dwg::kFirstClassType) continue;
        SCOPED_TRACE("handle " + std::to_string(handle) + " type " +
                     std::to_string(object->type()));
        const dwg::ObjectTypeInfo* row = dwg::find_object_type_info(object->type());
        ASSERT_NE(row, nullptr) << "a code without a row";
        expect_read_as_row(parser, *object, *row);
        kinds_met.insert(row->kind);
      }
    }
  }
  EXPECT_EQ(kinds_met.size(), 4u) << "a kind no object has";
}

// The DXF name of a row: the export writes one POLYLINE for the classic
// polylines, one DIMENSION for the dimensions and BLOCK_RECORD for a block
// header.
std::string dxf_name(const std::string& row_name) {
  if (row_name.starts_with("POLYLINE_")) return "POLYLINE";
  if (row_name.starts_with("DIMENSION_")) return "DIMENSION";
  if (row_name == "BLOCK_HEADER") return "BLOCK_RECORD";
  return row_name;
}

// What the truth lists a record as.
enum class TruthRecord { entity, table_record, object };

struct TruthName {
  std::string name;
  TruthRecord record;
};

// The truth's records by handle, each with its DXF name. R14 block
// definitions have handles of their own, and a layer the drawing does not
// hold is the export's own (Defpoints), whose handle the drawing may use for
// another object.
std::map<std::uint64_t, TruthName> truth_names(const TruthDrawing& drawing) {
  std::map<std::uint64_t, TruthName> names;
  const json& truth = drawing.truth.json();
  for (const json& entity : truth.at("entities")) {
    if (drawing.is_r14() && entity.at("space") == "block") continue;
    names[entity.at("handle")] = {entity.at("type"), TruthRecord::entity};
    for (const json& attribute : entity.value("attribs", json::array())) {
      names[attribute.at("handle")] = {attribute.at("type"), TruthRecord::entity};
    }
  }
  for (const json& block : truth.at("blocks")) {
    if (drawing.is_r14() && !block.at("is_layout").get<bool>()) continue;
    names[block.at("block_record")] = {"BLOCK_RECORD", TruthRecord::object};
    names[block.at("block_entity")] = {"BLOCK", TruthRecord::entity};
  }
  for (const auto& layer : drawing.truth.layers()) {
    if (drawing.graph.find_layer(testsupport::comparable_name(drawing, layer.name)) < 0) continue;
    names[layer.handle] = {"LAYER", TruthRecord::table_record};
  }
  for (const auto& linetype : drawing.truth.linetypes()) {
    names[linetype.handle] = {"LTYPE", TruthRecord::table_record};
  }
  for (const auto& style : drawing.truth.styles()) {
    names[style.handle] = {"STYLE", TruthRecord::table_record};
  }
  for (const auto& dimstyle : drawing.truth.dimstyles()) {
    names[dimstyle.handle] = {"DIMSTYLE", TruthRecord::table_record};
  }
  for (const auto& layout : drawing.truth.layouts()) {
    names[layout.handle] = {"LAYOUT", TruthRecord::object};
  }
  return names;
}

bool is_kind_of(dwg::TypeKind kind, TruthRecord record) {
  switch (record) {
    case TruthRecord::entity:
      return kind == dwg::TypeKind::entity || kind == dwg::TypeKind::unconverted_entity;
    case TruthRecord::table_record:
      return kind == dwg::TypeKind::table_record;
    case TruthRecord::object:
      return kind == dwg::TypeKind::object;
  }
  return false;
}

TEST(ObjectTypeSamples, RowsNameTheirObjectsAsTheExportDoes) {
  REQUIRE_SAMPLES();
  std::size_t compared = 0;
  testsupport::for_each_converted([&](const TruthDrawing& drawing) {
    for (const auto& [handle, truth] : truth_names(drawing)) {
      const std::optional<dwg::ObjectView> object = framed_object(drawing.parser, handle);
      // Records the export made have handles the drawing does not hold.
      if (!object || object->type() >= dwg::kFirstClassType) continue;
      SCOPED_TRACE("handle " + std::to_string(handle) + " " + truth.name);
      const dwg::ObjectTypeInfo* row = dwg::find_object_type_info(object->type());
      ASSERT_NE(row, nullptr) << object->type();
      EXPECT_EQ(dxf_name(row->name), truth.name) << object->type();
      EXPECT_TRUE(is_kind_of(row->kind, truth.record)) << object->type();
      ++compared;
    }
  });
  EXPECT_GT(compared, 0u);
}

}  // namespace
