#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/coordinate_format.h"
#include "export/json_quote.h"
#include "export/number_format.h"

namespace {

using cad::Point3f;

TEST(Formatting, CoordinatesAreFloat32WithTenDigits) {
  EXPECT_EQ(dwg::format_point({12.5f, -3, 0}, {}), "[12.5,-3]");
  EXPECT_EQ(dwg::format_point({123456.7891f, 0.1f, 0}, {}), "[123456.7891,0.1000000015]");
  // x' = 2x + 3 and y' = -y, computed before the float32 conversion.
  const dwg::AffineTransform xf{2, 0, 0, -1, 3, 0};
  EXPECT_EQ(dwg::format_point({1, 2, 0}, xf), "[5,-2]");
  EXPECT_EQ(dwg::format_point({FLT_MAX, 0, 0}, {}), "[3.402823466e+38,0]");
}

TEST(Formatting, NonFiniteCoordinatesThrow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const dwg::AffineTransform scale{1e10, 0, 0, 1e10, 0, 0};
  const struct {
    Point3f point;
    dwg::AffineTransform xf;
  } cases[] = {{{nan, 0, 0}, {}},
               {{0, std::numeric_limits<float>::infinity(), 0}, {}},
               {{1e29f, 0, 0}, scale},  // 1e39 is beyond float32
               {{FLT_MAX, 0, 0}, dwg::AffineTransform{1.01, 0, 0, 1, 0, 0}}};
  for (const auto& c : cases) {
    try {
      dwg::format_point(c.point, c.xf);
      ADD_FAILURE() << "no exception for " << c.point.x << "," << c.point.y;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Invalid CAD coordinate");
    }
  }
}

TEST(Formatting, ClosedListsRepeatADifferentFirstPoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Point3f> open = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  EXPECT_EQ(dwg::format_coordinates(open, {}, false), "[[0,0],[1,0],[1,1]]");
  EXPECT_EQ(dwg::format_coordinates(open, {}, true), "[[0,0],[1,0],[1,1],[0,0]]");
  const std::vector<Point3f> ring = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(dwg::format_coordinates(ring, {}, true), "[[0,0],[1,0],[0,0]]");
  // Only z differs: the ring is still closed once more.
  const std::vector<Point3f> lifted = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  EXPECT_EQ(dwg::format_coordinates(lifted, {}, true), "[[0,0],[1,0],[0,0],[0,0]]");
  // A NaN z (never printed) makes the points differ.
  const std::vector<Point3f> unknown = {{0, 0, nan}, {1, 0, 0}, {0, 0, nan}};
  EXPECT_EQ(dwg::format_coordinates(unknown, {}, true), "[[0,0],[1,0],[0,0],[0,0]]");
  EXPECT_EQ(dwg::format_coordinates({}, {}, true), "[]");
}

TEST(Formatting, PlainNumbersUseSixDigitsAndNullForNonFinite) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{1.0, "1"},
               {0.35f, "0.35"},
               {1234567.0, "1.23457e+06"},
               {2.5e-5, "2.5e-05"},
               {std::numeric_limits<double>::quiet_NaN(), "null"},
               {-std::numeric_limits<double>::infinity(), "null"}};
  for (const auto& c : cases) {
    std::string out;
    dwg::append_plain_number(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

TEST(Formatting, JsonQuoteEscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(dwg::json_quote(""), "\"\"");
  EXPECT_EQ(dwg::json_quote("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(dwg::json_quote("\t\n\r"), R"("\t\n\r")");
  EXPECT_EQ(dwg::json_quote(std::string("\x00\x01\x1f\x20", 4)), R"("\u0000\u0001\u001f ")");
  EXPECT_EQ(dwg::json_quote("\x7f\xc3\xa9/"), "\"\x7f\xc3\xa9/\"");
}

}  // namespace
