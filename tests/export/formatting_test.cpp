/*
 * Tests the export's text formatting of coordinates, plain numbers and JSON strings. format_point
 * applies an affine transform, narrows the result to float32, throws InvalidCoordinate when that
 * result is not finite, and prints "[x,y]" with ten significant digits; format_coordinates does
 * the same for a list and can close it. append_plain_number prints six significant digits or null,
 * while json_quote and TextChunk::put_quoted escape strings. Two tests compare the number
 * formatters with snprintf and std::to_chars over large generated samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/coordinate_format.h"
#include "export/json_quote.h"
#include "export/number_format.h"
#include "export/text_chunk.h"

namespace {

using cad::Point3f;

TEST(Formatting, CoordinatesAreFloat32WithTenDigits) {
  // z is never printed, and whole values print without a decimal point or trailing zeros, so -3
  // stays "-3".
  EXPECT_EQ(dwg::format_point({12.5f, -3, 0}, {}), "[12.5,-3]");
  // 0.1f widened to double is 0.100000001490116..., whose first ten digits round to 0.1000000015,
  // so the float's short form "0.1" is not what appears. 123456.7891f is stored as 123456.7890625,
  // which rounds at ten digits to 123456.7891.
  EXPECT_EQ(dwg::format_point({123456.7891f, 0.1f, 0}, {}), "[123456.7891,0.1000000015]");
  // x' = 2x + 3 and y' = -y, computed before the float32 conversion.
  const dwg::AffineTransform xf{2, 0, 0, -1, 3, 0};
  EXPECT_EQ(dwg::format_point({1, 2, 0}, xf), "[5,-2]");
  // FLT_MAX is about 3.4028234664e38; a decimal exponent of ten or more switches to exponent
  // notation, as %g does.
  EXPECT_EQ(dwg::format_point({FLT_MAX, 0, 0}, {}), "[3.402823466e+38,0]");
}

TEST(Formatting, NonFiniteCoordinatesThrow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Scaling both axes by 1e10 turns the third case's 1e29 into 1e39, which is above FLT_MAX
  // although still finite in double.
  const dwg::AffineTransform scale{1e10, 0, 0, 1e10, 0, 0};
  const struct {
    Point3f point;
    dwg::AffineTransform xf;
  } cases[] = {{{nan, 0, 0}, {}},
               {{0, std::numeric_limits<float>::infinity(), 0}, {}},
               {{1e29f, 0, 0}, scale},  // 1e39 is beyond float32
               {{FLT_MAX, 0, 0}, dwg::AffineTransform{1.01, 0, 0, 1, 0, 0}}};
  // Every case must throw; reaching ADD_FAILURE means format_point returned text instead.
  for (const auto& c : cases) {
    try {
      dwg::format_point(c.point, c.xf);
      ADD_FAILURE() << "no exception for " << c.point.x << "," << c.point.y;
    } catch (const dwg::InvalidCoordinate& error) {
      EXPECT_STREQ(error.what(), "Invalid CAD coordinate");
    }
  }
}

// The text of a list of the points, or "throws".
std::string coordinates_or_throw(const std::vector<Point3f>& points,
                                 const dwg::AffineTransform& xf) {
  // Passes false for closed, so no closing point is added; an InvalidCoordinate from any point
  // makes the whole list "throws".
  try {
    return dwg::format_coordinates(points, xf, false);
  } catch (const dwg::InvalidCoordinate&) {
    return "throws";
  }
}

// The -0.0 coefficient changes the transform's bits but no finite result. With an infinite or NaN
// coordinate its product is NaN, so those cases throw under both transforms. The first row also
// shows -0.0 printing as "0", not "-0".
TEST(Formatting, IdentityWritesWhatTheSumWrites) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Numerically the identity, yet not the default transform's bits.
  const dwg::AffineTransform signed_zero{1, -0.0, 0, 1, 0, 0};
  const struct {
    Point3f point;
    std::string_view text;
  } cases[] = {{{-0.0f, -0.0f, 0}, "[[1,1],[0,0]]"},
               {{-0.0f, -5, 0}, "[[1,1],[0,-5]]"},
               {{FLT_MAX, -FLT_MAX, 0}, "[[1,1],[3.402823466e+38,-3.402823466e+38]]"},
               {{FLT_TRUE_MIN, -FLT_MIN, 0}, "[[1,1],[1.401298464e-45,-1.175494351e-38]]"},
               {{nan, 0, 0}, "throws"},
               {{1, nan, 0}, "throws"},
               {{0, inf, 0}, "throws"},
               {{-inf, 0, 0}, "throws"}};
  for (const auto& c : cases) {
    // Each list starts with (1,1), so a bad point follows a good one; the result is still
    // "throws", never a partial list.
    const std::vector<Point3f> points = {{1, 1, 0}, c.point};
    EXPECT_EQ(coordinates_or_throw(points, {}), c.text) << c.point.x << "," << c.point.y;
    EXPECT_EQ(coordinates_or_throw(points, signed_zero), c.text) << c.point.x << "," << c.point.y;
  }
}

TEST(Formatting, ClosedListsRepeatADifferentFirstPoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Point3f> open = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  EXPECT_EQ(dwg::format_coordinates(open, {}, false), "[[0,0],[1,0],[1,1]]");
  // Closing appends the first point because the last one, (1,1), differs from it.
  EXPECT_EQ(dwg::format_coordinates(open, {}, true), "[[0,0],[1,0],[1,1],[0,0]]");
  const std::vector<Point3f> ring = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  // The last point already equals the first, so nothing is appended.
  EXPECT_EQ(dwg::format_coordinates(ring, {}, true), "[[0,0],[1,0],[0,0]]");
  // Only z differs: the ring is still closed once more.
  const std::vector<Point3f> lifted = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // The appended [0,0] shows that the comparison includes z, even though z is never written.
  EXPECT_EQ(dwg::format_coordinates(lifted, {}, true), "[[0,0],[1,0],[0,0],[0,0]]");
  // A NaN z (never printed) makes the points differ.
  const std::vector<Point3f> unknown = {{0, 0, nan}, {1, 0, 0}, {0, 0, nan}};
  // NaN never equals itself, so the first and last points compare unequal.
  EXPECT_EQ(dwg::format_coordinates(unknown, {}, true), "[[0,0],[1,0],[0,0],[0,0]]");
  EXPECT_EQ(dwg::format_coordinates({}, {}, true), "[]");
}

// These follow the %.6g rules: 1234567 has seven digits and becomes 1.23457e+06; 0.35f widens to
// 0.3499999940..., which six digits round back to 0.35; exponents keep at least two digits, as in
// 2.5e-05.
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

// The fast coordinate formatter against the C library's "%.10g" of the value
// widened to double and against the standard library's exact formatter:
// random bit patterns over every magnitude, random mantissas of every binary
// exponent, random coordinates of drawing size, whole numbers and short
// binary fractions, exact ties and their neighbours, subnormals, powers of ten
// and of two with their neighbours (the switches of notation at 10^-5 / 10^-4
// and 10^10 among them).
std::vector<float> coordinate_samples() {
  std::vector<float> values = {0.0f,    -0.0f,       65536.015625f, 0.5f,    1.0f,
                               FLT_MIN, FLT_MAX,     FLT_TRUE_MIN,  1e-45f,  1e9f,
                               1e10f,   999999999.f, 8589934592.f,  0x1p-19f};
  // For v it adds v, the next float toward zero and the next toward infinity, each with its
  // negative: six values in all.
  const auto add_with_neighbours = [&](float v) {
    for (float w : {v, std::nextafter(v, 0.0f), std::nextafter(v, INFINITY)}) {
      values.push_back(w);
      values.push_back(-w);
    }
  };
  for (int power = -45; power <= 38; ++power) {
    add_with_neighbours(static_cast<float>(std::pow(10.0, power)));
  }
  // Exponents -149 through 127 cover every power of two a float32 can hold, subnormals included.
  for (int exponent = -149; exponent <= 127; ++exponent)
    add_with_neighbours(std::ldexp(1.0f, exponent));
  // m / 2^s with m odd ends in the digit 5; with eleven significant digits
  // it lies halfway between two ten-digit texts.
  for (int s = 4; s <= 14; ++s) {
    // m / 2^s equals m * 5^s / 10^s, so m * 5^s needs eleven digits. m therefore runs from
    // ceil(1e10/5^s) to 1e11/5^s, capped at 16777215 so that it fits the 24-bit significand. For s
    // = 4 (5^4 = 625) this gives low 16000000, high 16777215 and step 776. m starts at 16000001,
    // giving values such as 1000000.0625.
    const double low = std::ceil(1e10 / std::pow(5.0, s));
    const double high = std::min(1e11 / std::pow(5.0, s), 16777215.0);
    // An even step of at least 2 keeps m odd once it starts odd, and limits each s to about a
    // thousand values.
    const double step = std::max(2.0, std::floor((high - low) / 2000) * 2);
    for (double m = low + (std::fmod(low, 2.0) == 0.0 ? 1 : 0); m < high; m += step) {
      add_with_neighbours(static_cast<float>(std::ldexp(m, -s)));
    }
  }
  for (int whole = -70'000; whole <= 70'000; ++whole) {
    values.push_back(static_cast<float>(whole));
    values.push_back(static_cast<float>(whole) / 8);
  }
  // A fixed seed gives every run the same samples, so a failure repeats.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::uint32_t> bits;
  std::uniform_real_distribution<float> drawing(-1e6f, 1e6f);
  for (int i = 0; i < 600'000; ++i) {
    const float v = std::bit_cast<float>(bits(random));
    // Random bit patterns include infinities and NaNs, which have no coordinate text and are
    // dropped.
    if (std::isfinite(v)) values.push_back(v);
    values.push_back(drawing(random));
  }
  // Biased exponents 0 through 254 are all the finite ones. The mask 0x807FFFFF keeps a random
  // sign and mantissa, so each exponent, subnormals included, gets 3000 values.
  for (std::uint32_t biased = 0; biased < 255; ++biased) {
    for (int i = 0; i < 3'000; ++i) {
      values.push_back(std::bit_cast<float>((biased << 23) | (bits(random) & 0x807F'FFFF)));
    }
  }
  return values;
}

TEST(Formatting, CoordinateNumbersMatchPrintfExactly) {
  int mismatches = 0;
  for (const float v : coordinate_samples()) {
    char expected[64];
    // Both references format the float widened to double. The result must equal the C library's
    // snprintf text and also the standard library's exact to_chars at precision 10.
    std::snprintf(expected, sizeof expected, "%.10g", static_cast<double>(v));
    char exact[64];
    const auto exact_end = std::to_chars(exact, exact + sizeof exact, static_cast<double>(v),
                                         std::chars_format::general, 10);
    char text[dwg::kMaxNumberChars];
    // write_coordinate_number returns the end of what it wrote; the buffer is not null-terminated.
    const std::string_view got(
        text, static_cast<std::size_t>(dwg::write_coordinate_number(text, v) - text));
    // Every mismatch is counted, but only the first ten are reported (in hexfloat), which keeps
    // the log short.
    if ((got != expected || got != std::string_view(exact, exact_end.ptr)) && ++mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << v << ": " << got << " instead of " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Formatting, PlainNumbersMatchPrintfExactly) {
  // 1e6 - 0.5 is 999999.5, which six digits round up to 1e+06, crossing into exponent notation.
  std::vector<double> values = {0.0, -0.0, 1e6, -1e6, 999999.0, -999999.0, 1e6 - 0.5, 0.1, 1e-5};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> whole(-3'000'000, 3'000'000);
  std::uniform_real_distribution<float> fraction(-1000.0f, 1000.0f);
  for (int i = 0; i < 200'000; ++i) {
    values.push_back(whole(random));
    values.push_back(fraction(random));
  }
  for (const double v : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.6g", v);
    std::string text;
    dwg::append_plain_number(text, v);
    ASSERT_EQ(text, expected) << v;
  }
}

TEST(Formatting, JsonQuoteEscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(dwg::json_quote(""), "\"\"");
  EXPECT_EQ(dwg::json_quote("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(dwg::json_quote("\t\n\r"), R"("\t\n\r")");
  // The explicit length keeps the leading NUL byte, where a C string would end; 0x20 is a space
  // and needs no escape.
  EXPECT_EQ(dwg::json_quote(std::string("\x00\x01\x1f\x20", 4)), R"("\u0000\u0001\u001f ")");
  // DEL, the two UTF-8 bytes of one character and the slash pass through unchanged.
  EXPECT_EQ(dwg::json_quote("\x7f\xc3\xa9/"), "\"\x7f\xc3\xa9/\"");
  // Long texts take another path, into a string and through a text chunk.
  const std::string run(5000, 'a');
  const std::string escaped = R"(\u0001\"\\)";
  const std::string long_text = run + "\x01\"\\" + run;
  EXPECT_EQ(dwg::json_quote(long_text), '"' + run + escaped + run + '"');
  std::string chunked;
  dwg::TextChunk chunk(chunked);
  chunk.put_quoted(long_text);
  chunk.put_quoted("\x01\"\\");
  // Flushed before chunked is read, so any buffered text has reached the string.
  chunk.flush();
  // The two quoted values follow each other without a separator.
  EXPECT_EQ(chunked, '"' + run + escaped + run + "\"\"" + escaped + '"');
}

}  // namespace
