/*
 * Covers the bounding box and the entity record. The box starts inverted and grows by a per-axis
 * minimum and maximum. It rejects points that are not finite or that reach 1e9 in magnitude. An
 * entity pairs a kind tag with a variant of geometry records, and set_geometry keeps the two in
 * step. Each typed accessor returns a payload only when both the tag and the alternative match it.
 * Larger records are held on the heap but still copy and move like values.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "cad/bounding_box.h"
#include "cad/entity.h"

namespace {

using cad::BoundingBox;
using cad::Entity;
using cad::GeometryKind;
using cad::Point3f;

TEST(BoundingBox, StartsEmptyAndGrowsByEachPoint) {
  BoundingBox box;
  EXPECT_TRUE(box.empty());
  // An empty box is inverted, with min at the largest float and max at its negative, so the first
  // point sets both.
  EXPECT_EQ(box.min, Point3f(FLT_MAX, FLT_MAX, FLT_MAX));
  EXPECT_EQ(box.max, Point3f(-FLT_MAX, -FLT_MAX, -FLT_MAX));

  box.expand({1, -2, 3});
  EXPECT_FALSE(box.empty());
  EXPECT_EQ(box.min, Point3f(1, -2, 3));
  EXPECT_EQ(box.max, Point3f(1, -2, 3));

  box.expand({-4, 5, 0});
  EXPECT_EQ(box.min, Point3f(-4, -2, 0));
  EXPECT_EQ(box.max, Point3f(1, 5, 3));
}

TEST(BoundingBox, IgnoresHugeCoordinatesAndNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The largest float below 1e9, the highest magnitude that still counts.
  const float below_limit = std::nextafter(1e9f, 0.0f);  // 999999936
  struct Case {
    Point3f point;
    bool grows;
  };
  const Case cases[] = {
      {{1e9f, 0, 0}, false},
      {{0, -1e9f, 0}, false},
      {{0, 0, std::numeric_limits<float>::infinity()}, false},
      {{below_limit, 0, 0}, true},
      {{-below_limit, 0, 0}, true},
  };
  for (const Case& c : cases) {
    BoundingBox box;
    box.expand(c.point);
    EXPECT_EQ(!box.empty(), c.grows) << c.point.x << "," << c.point.y << "," << c.point.z;
  }

  BoundingBox box;
  box.expand({1, 1, 1});
  // The NaN coordinate is skipped on its own axis while the other two still grow the box: y
  // reaches 2 and z drops to 0.
  box.expand({nan, 2, 0});  // only y and z move
  EXPECT_EQ(box.min, Point3f(1, 1, 0));
  EXPECT_EQ(box.max, Point3f(1, 2, 1));
}

TEST(Entity, DefaultHoldsALineAtTheOrigin) {
  const Entity entity;
  EXPECT_EQ(entity.kind, GeometryKind::line);
  EXPECT_EQ(entity.geometry.index(), 0u);
  ASSERT_NE(entity.line(), nullptr);
  EXPECT_EQ(entity.line()->start, Point3f());
  EXPECT_EQ(entity.line()->end, Point3f());
  EXPECT_EQ(entity.circle(), nullptr);
  // An entity starts with colour index 256, no linetype (-1), and visible.
  EXPECT_EQ(entity.color_index, 256);
  EXPECT_EQ(entity.linetype, -1);
  EXPECT_TRUE(entity.visible);
  EXPECT_TRUE(entity.bounds.empty());
}

// Every kind stored through set_geometry keeps kind == alternative index.
template <std::size_t... I>
void check_every_kind(std::index_sequence<I...>) {
  (
      [] {
        // The fold runs one lambda per index because the kind must be a compile-time argument to
        // set_geometry; the index is cast straight to a kind, so kinds must be numbered 0 to
        // kGeometryKindCount - 1 in variant order.
        constexpr auto kind = static_cast<GeometryKind>(I);
        Entity entity;
        entity.set_geometry<kind>({});
        EXPECT_EQ(entity.kind, kind);
        EXPECT_EQ(entity.geometry.index(), I);
      }(),
      ...);
}

TEST(Entity, SetGeometryKeepsKindAndAlternativeEqual) {
  // Instantiates the check for every value below kGeometryKindCount.
  check_every_kind(std::make_index_sequence<cad::kGeometryKindCount>());
}

TEST(Entity, AccessorsMatchKindAndAlternative) {
  Entity ray;
  // A ray is stored in the line record, so line() returns it.
  ray.set_geometry<GeometryKind::ray>({{1, 2, 3}, {4, 5, 6}});
  ASSERT_NE(ray.line(), nullptr);
  EXPECT_EQ(ray.line()->end, Point3f(4, 5, 6));

  Entity ellipse;
  ellipse.set_geometry<GeometryKind::ellipse>({});
  EXPECT_NE(ellipse.circle(), nullptr);
  // A default circle record's normal points along +z.
  EXPECT_EQ(ellipse.circle()->normal, Point3f(0, 0, 1));

  Entity lw;
  lw.set_geometry<GeometryKind::lw_polyline>({});
  EXPECT_NE(lw.polyline(), nullptr);

  Entity mtext;
  mtext.set_geometry<GeometryKind::mtext>({});
  ASSERT_NE(mtext.text(), nullptr);
  // A fresh text record has a width factor of 1.
  EXPECT_EQ(mtext.text()->width_factor, 1.0f);

  // A tolerance shares the text record but has no accessor.
  Entity tolerance;
  tolerance.set_geometry<GeometryKind::tolerance>({});
  EXPECT_EQ(tolerance.text(), nullptr);

  // A kind that disagrees with the alternative yields no payload.
  Entity mismatched;
  mismatched.set_geometry<GeometryKind::xline>({});
  mismatched.kind = GeometryKind::line;
  // The accessor checks the kind as well as the alternative, so changing the kind alone hides the
  // payload.
  EXPECT_EQ(mismatched.line(), nullptr);

  Entity insert;
  insert.set_geometry<GeometryKind::insert>({});
  ASSERT_NE(insert.insert(), nullptr);
  // An insert record starts with no block (-1) and one column.
  EXPECT_EQ(insert.insert()->block_index, -1);
  EXPECT_EQ(insert.insert()->columns, 1);
  EXPECT_EQ(insert.hatch(), nullptr);
  EXPECT_EQ(insert.arc(), nullptr);
  EXPECT_EQ(insert.point(), nullptr);
}

// Texts, hatches and the other large records live on the heap: a copy still
// owns its own record, and a moved-from entity holds none.
TEST(Entity, HeapHeldRecordsCopyAndMoveLikeValues) {
  Entity text;
  // set_geometry returns the stored record, so the text can be set in place.
  text.set_geometry<GeometryKind::text>({}).text = "Door";
  Entity copy = text;
  // Editing the copy leaves the original's text unchanged, so the copy owns a separate record.
  copy.text()->text = "Window";
  EXPECT_EQ(text.text()->text, "Door");

  Entity hatch;
  hatch.set_geometry<GeometryKind::hatch>({}).loops.resize(2);
  // Assigning a hatch entity replaces the copy's text record with a hatch record.
  copy = hatch;
  ASSERT_NE(copy.hatch(), nullptr);
  EXPECT_EQ(copy.hatch()->loops.size(), 2u);
  EXPECT_EQ(copy.text(), nullptr);

  const Entity moved = std::move(text);
  EXPECT_EQ(moved.text()->text, "Door");
  // After the move the source holds no payload, though its kind still reads text.
  EXPECT_EQ(text.text(), nullptr);
  EXPECT_EQ(text.kind, GeometryKind::text);
}

}  // namespace
