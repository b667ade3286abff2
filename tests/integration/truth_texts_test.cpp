// Texts, multiline texts, attributes and inserts of the sample drawings
// against the authoring program's DXF export of the same drawings.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/integration/export_support.h"
#include "tests/integration/truth_features.h"
#include "tests/support/object_decode.h"
#include "tests/support/samples.h"
#include "tests/support/truth_drawing.h"

namespace {

using nlohmann::json;
using testsupport::comparable_name;
using testsupport::TruthDrawing;

constexpr const char* kMixedCopies[] = {"r14", "2000", "2004", "2007", "2010", "2013", "2018"};
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A mixed/ copy parsed beside its truth; null when it does not convert.
std::unique_ptr<TruthDrawing> load_mixed(const std::string& copy) {
  const auto path = testsupport::samples_dir() / "mixed" / (copy + ".dwg");
  std::optional<testsupport::Truth> truth = testsupport::Truth::load(testsupport::truth_path(path));
  if (!truth) return nullptr;
  std::unique_ptr<TruthDrawing> drawing(new TruthDrawing{path, std::move(*truth), {}, {}});
  if (!drawing->parser.load_file(path.string(), drawing->graph).ok()) return nullptr;
  return drawing;
}

// The truth's entities by handle, with the attributes listed under inserts.
std::map<std::uint64_t, json> truth_by_handle(const TruthDrawing& drawing) {
  std::map<std::uint64_t, json> found;
  for (const json& entity : drawing.truth.entities()) {
    found[entity.at("handle")] = entity;
    for (const json& attribute : entity.value("attribs", json::array())) {
      json copy = attribute;
      copy["space"] = entity.at("space");
      found[attribute.at("handle")] = copy;
    }
  }
  return found;
}

const cad::Entity* entity_with_handle(const TruthDrawing& drawing, std::uint64_t handle) {
  for (const cad::Entity& entity : drawing.graph.entities()) {
    if (entity.handle == handle) return &entity;
  }
  return nullptr;
}

// The DXF writes a line feed of a text as "^J".
std::string dwg_text(std::string text) {
  for (std::size_t at = text.find("^J"); at != std::string::npos; at = text.find("^J", at)) {
    text.replace(at, 2, "\n");
  }
  return text;
}

// Float32 storage of the file's doubles.
void expect_float_near(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << what;
}

// A number the writer prints with six significant digits.
void expect_written_near(double written, double expected, const char* what) {
  EXPECT_NEAR(written, expected, 5e-6 * std::max(1.0, std::fabs(expected))) << what;
}

void expect_insertion(const cad::Point3f& p, const json& expected) {
  expect_float_near(p.x, expected.at("insert").at(0), "insertion x");
  expect_float_near(p.y, expected.at("insert").at(1), "insertion y");
}

void expect_angle(double radians, double degrees) {
  EXPECT_NEAR(std::remainder(radians - degrees * kDegree, 2 * 3.14159265358979323846), 0.0, 1e-5)
      << "rotation";
}

// Calls `check` for every mixed/ copy that converts.
void for_each_mixed(const std::function<void(TruthDrawing&)>& check) {
  int converted = 0;
  for (const char* copy : kMixedCopies) {
    SCOPED_TRACE(copy);
    std::unique_ptr<TruthDrawing> drawing = load_mixed(copy);
    if (!drawing) continue;
    ++converted;
    check(*drawing);
  }
  EXPECT_GE(converted, 7);
}

TEST(TruthTexts, ModelSpaceTextsAreWrittenWithTheirStringPlacementAndSize) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  testsupport::for_each_converted([&checked](const TruthDrawing& drawing) {
    const auto features = testsupport::features_by_handle(drawing);
    for (const json& expected : drawing.truth.entities()) {
      const std::string type = expected.at("type");
      if ((type != "TEXT" && type != "MTEXT") || expected.at("space") != "model") continue;
      SCOPED_TRACE(expected.at("handle").get<std::uint64_t>());
      const auto found = features.find(expected.at("handle"));
      ASSERT_NE(found, features.end());
      const json& geometry = found->second.at("geometry");
      const json& properties = found->second.at("properties");
      ASSERT_EQ(geometry.at("type"), "Point");
      expect_float_near(geometry.at("coordinates").at(0), expected.at("insert").at(0), "x");
      expect_float_near(geometry.at("coordinates").at(1), expected.at("insert").at(1), "y");
      // The writer keeps a multiline text's format codes (\P and the like).
      EXPECT_EQ(properties.at("cadText"), dwg_text(expected.at("text")));
      const double height = expected.at(type == "TEXT" ? "height" : "char_height");
      expect_written_near(properties.at("cadTextHeight"), height, "height");
      expect_angle(properties.at("cadTextRotation"), expected.at("rotation"));
      ++checked;
    }
  });
  EXPECT_GE(checked, 6u * 30u);
}

// R14 block-definition handles differ from the truth's (its R2000 copy's).
bool comparable_entity(const TruthDrawing& drawing, const json& expected) {
  return !drawing.is_r14() || expected.at("space") == "model";
}

// The block-header handles an INSERT's handle stream names, read again the
// way the object loop reads them, with a context of its own.
std::vector<std::uint64_t> insert_block_references(dwg::DwgParser& parser, std::uint64_t handle) {
  const auto decoded = testsupport::decode_object(parser, handle);
  if (!decoded) return {};
  return decoded->context.references.insert_handles[0];
}

// The DWG stores anonymous block names without the number the DXF export
// gives them (*U18 is *U).
std::string without_anonymous_number(std::string name) {
  if (name.empty() || name.front() != '*') return name;
  while (name.size() > 2 && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name;
}

// The name of the first block header among `handles`, empty when none.
std::string block_name(const TruthDrawing& drawing, const std::vector<std::uint64_t>& handles) {
  for (const std::uint64_t h : handles) {
    const auto found = drawing.parser.sections.block_header_names.find(h);
    if (found != drawing.parser.sections.block_header_names.end()) return found->second;
  }
  return {};
}

TEST(TruthTexts, InsertsHaveTheTruthsPlacementGridAndBlock) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  std::size_t comparable = 0;
  testsupport::for_each_converted([&](const TruthDrawing& drawing) {
    // The handle streams are read again through a parser of their own: the
    // shared one stays as its parse left it.
    dwg::DwgParser parser;
    cad::SceneGraph graph;
    ASSERT_TRUE(parser.load_file(drawing.path.string(), graph).ok());
    for (const json& expected : drawing.truth.entities()) {
      if (expected.at("type") != "INSERT" || !comparable_entity(drawing, expected)) continue;
      const std::uint64_t handle = expected.at("handle");
      // The DXF export made up the members of a rebuilt dynamic block.
      if (!drawing.parser.sections.handle_offsets.contains(handle)) continue;
      ++comparable;
      SCOPED_TRACE(handle);
      const cad::Entity* entity = entity_with_handle(drawing, handle);
      ASSERT_NE(entity, nullptr);
      ASSERT_NE(entity->insert(), nullptr);
      const cad::InsertGeometry& insert = *entity->insert();
      expect_insertion(insert.insertion, expected);
      expect_float_near(insert.scale_x, expected.at("scale").at(0), "x scale");
      expect_float_near(insert.scale_y, expected.at("scale").at(1), "y scale");
      expect_angle(insert.rotation, expected.at("rotation"));
      EXPECT_EQ(insert.rows, expected.at("row_count"));
      EXPECT_EQ(insert.columns, expected.at("column_count"));
      expect_float_near(insert.row_spacing, expected.at("row_spacing"), "row spacing");
      expect_float_near(insert.column_spacing, expected.at("column_spacing"), "column spacing");
      const std::string name = block_name(drawing, insert_block_references(parser, handle));
      EXPECT_EQ(without_anonymous_number(name),
                without_anonymous_number(comparable_name(drawing, expected.at("name"))));
      ++checked;
    }
  });
  // 12 in each mixed copy, 6 comparable in R14, and more in other drawings.
  EXPECT_GE(comparable, 6u * 12u + 6u);
  EXPECT_EQ(checked, comparable);
}

TEST(TruthTexts, AttributesAreTextsWithTheTruthsTagValueAndVisibility) {
  REQUIRE_SAMPLES();
  std::size_t checked = 0;
  std::size_t listed = 0;
  testsupport::for_each_converted([&](const TruthDrawing& drawing) {
    for (const json& insert : drawing.truth.entities()) {
      for (const json& expected : insert.value("attribs", json::array())) {
        ++listed;
        SCOPED_TRACE(expected.at("handle").get<std::uint64_t>());
        const cad::Entity* entity = entity_with_handle(drawing, expected.at("handle"));
        ASSERT_NE(entity, nullptr);
        ASSERT_NE(entity->text(), nullptr);
        const cad::TextGeometry& text = *entity->text();
        EXPECT_TRUE(text.is_attribute);
        EXPECT_EQ(text.tag, expected.at("tag"));
        EXPECT_EQ(entity->visible, !expected.at("invisible_attribute").get<bool>());
        expect_insertion(text.insertion, expected);
        // An R2018 multiline attribute keeps its value in an embedded MTEXT,
        // which the DXF export leaves out of the attribute's own text; the
        // cross-version test compares it with the other copies.
        if (!expected.at("text").get<std::string>().empty()) {
          EXPECT_EQ(text.text, expected.at("text"));
        } else {
          EXPECT_FALSE(text.text.empty());
        }
        ++checked;
      }
    }
  });
  EXPECT_GE(listed, 7u * 4u) << "4 in each mixed copy";
  EXPECT_EQ(checked, listed);
}

// The stored geometry of a text or insert, and what else it holds.
struct Values {
  cad::Point3f insertion;
  float size = 0.0f;  // text height, insert x scale
  float rotation = 0.0f;
  std::string rest;

  static Values of(const cad::Entity& entity) {
    Values v;
    if (const cad::TextGeometry* t = entity.text()) {
      v = {t->insertion, t->height, t->rotation, {}};
      v.rest = t->text + "|" + t->tag + "|" + std::to_string(t->horizontal_alignment) + "|" +
               std::to_string(t->vertical_alignment) + "|" + std::to_string(entity.visible);
    } else if (const cad::InsertGeometry* i = entity.insert()) {
      v = {i->insertion, i->scale_x, i->rotation, {}};
      v.rest = std::to_string(i->scale_y) + "|" + std::to_string(i->rows) + "|" +
               std::to_string(i->columns);
    }
    return v;
  }
};

TEST(TruthTexts, CopiesOfAllVersionsHoldTheSameTextsAndInserts) {
  REQUIRE_SAMPLES();
  const std::unique_ptr<TruthDrawing> reference = load_mixed("2000");
  ASSERT_NE(reference, nullptr);
  const std::map<std::uint64_t, json> reference_truth = truth_by_handle(*reference);
  std::size_t compared = 0;
  for_each_mixed([&](TruthDrawing& drawing) {
    const std::map<std::uint64_t, json> truth = truth_by_handle(drawing);
    for (const auto& [handle, expected_truth] : reference_truth) {
      const cad::Entity* entity = entity_with_handle(*reference, handle);
      if (entity == nullptr || (entity->text() == nullptr && entity->insert() == nullptr)) continue;
      if (drawing.is_r14() && entity->in_block) continue;
      SCOPED_TRACE(handle);
      const cad::Entity* other = entity_with_handle(drawing, handle);
      ASSERT_NE(other, nullptr);
      // Where the copies' truths differ (the line breaks and fractions of
      // some multiline texts, a multiline attribute of R2018), their
      // entities may too.
      const auto found = truth.find(handle);
      if (found != truth.end() &&
          (found->second.value("insert", json()) != expected_truth.value("insert", json()) ||
           found->second.value("text", json()) != expected_truth.value("text", json()))) {
        continue;
      }
      const Values expected = Values::of(*entity);
      const Values actual = Values::of(*other);
      EXPECT_EQ(actual.insertion.x, expected.insertion.x);
      EXPECT_EQ(actual.insertion.y, expected.insertion.y);
      EXPECT_EQ(actual.size, expected.size);
      EXPECT_EQ(actual.rotation, expected.rotation);
      if (!drawing.is_r14()) {
        EXPECT_EQ(actual.rest, expected.rest);
      }
      ++compared;
    }
  });
  EXPECT_GT(compared, 6u * 40u);
}

}  // namespace
