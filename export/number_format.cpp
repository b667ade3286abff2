#include "export/number_format.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace dwg {

namespace {

constexpr int kCoordinateDigits = 10;
constexpr std::uint64_t kLowestDigits = 1'000'000'000;  // 10^(digits - 1)
constexpr std::uint64_t kDigitsLimit = 10'000'000'000;  // 10^digits
// Floats from 2^-19 to below 2^33 are scaled by 10^p, p in 1..16, exactly in
// 64 bits (mantissa * 5^16 < 2^62); the others take the library's exact path.
constexpr int kMinFastBiasedExponent = 127 - 19;
constexpr int kMaxFastBiasedExponent = 127 + 32;
constexpr int kMaxScale = 16;
// Digits are moved in fixed 16-byte copies, which cost less than exact ones.
constexpr int kCopyBytes = 16;
constexpr double kPlainIntegerLimit = 1e6;

// Room for the sign, the whole digits, the point and a fixed copy.
static_assert(kMaxNumberChars >= 1 + kCoordinateDigits + 1 + kCopyBytes);

constexpr std::array<std::uint64_t, kMaxScale + 1> kPowersOfFive = [] {
  std::array<std::uint64_t, kMaxScale + 1> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 5;
  }
  return powers;
}();

// The four digits of every number 0..9999, one lookup per four digits.
constexpr std::array<char, 40000> kDigitQuads = [] {
  std::array<char, 40000> quads{};
  for (int i = 0; i < 10000; ++i) {
    quads[4 * i] = static_cast<char>('0' + i / 1000);
    quads[4 * i + 1] = static_cast<char>('0' + i / 100 % 10);
    quads[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
    quads[4 * i + 3] = static_cast<char>('0' + i % 10);
  }
  return quads;
}();

// The leading significant digits of a magnitude, rounded half to even.
struct DecimalValue {
  std::uint64_t digits;  // kLowestDigits <= digits < kDigitsLimit
  int exponent;          // of the first digit
};

// The magnitude mantissa * 2^(biased - 150) of a normal float in the fast
// range. It is scaled exactly by 10^p, p = 10 - estimate, where the estimate
// floor((biased - 127) * log10(2)) is the decimal exponent or one below it;
// the one or two digits beyond the ten kept then round the result, ties to
// even, without a branch on the digits.
DecimalValue to_decimal(std::uint32_t mantissa, int biased) {
  const int estimate = ((biased - 127) * 78913) >> 18;
  const int scale = kCoordinateDigits - estimate;
  const std::uint64_t product = mantissa * kPowersOfFive[scale];  // times 2^shift
  const int shift = biased - 150 + scale;
  std::uint64_t scaled = product << (shift > 0 ? shift : 0);
  bool inexact = false;
  if (shift < 0) {
    scaled = product >> -shift;
    inexact = (product << (64 + shift)) != 0;
  }
  const bool two_more = scaled >= 10 * kDigitsLimit;
  const std::uint64_t tenth = scaled / 10;
  const std::uint64_t hundredth = scaled / 100;
  const std::uint64_t kept = two_more ? hundredth : tenth;
  const std::uint64_t dropped = two_more ? scaled - hundredth * 100 : scaled - tenth * 10;
  const std::uint64_t half = two_more ? 50 : 5;
  const bool round_up = (dropped > half) | ((dropped == half) & (inexact | ((kept & 1) != 0)));
  DecimalValue decimal{kept + round_up, estimate + two_more};
  if (decimal.digits == kDigitsLimit) {
    decimal.digits = kLowestDigits;
    ++decimal.exponent;
  }
  return decimal;
}

// Writes the four digits of 0..9999.
void write_quad(char* out, std::uint32_t value) {
  std::memcpy(out, &kDigitQuads[4 * value], 4);
}

// Writes the two digits of 0..99.
void write_pair(char* out, std::uint32_t value) {
  std::memcpy(out, &kDigitQuads[4 * value + 2], 2);
}

// The ten digits of a decimal value, followed by zeros so that kCopyBytes can
// be copied from any digit on, and how many of them are significant.
struct DigitText {
  char chars[kCoordinateDigits + kCopyBytes];
  int count;
};

DigitText digit_text(std::uint64_t digits) {
  DigitText text;
  std::memset(text.chars + kCoordinateDigits, '0', kCopyBytes);
  const auto high = static_cast<std::uint32_t>(digits / 100'000'000);
  const auto low = static_cast<std::uint32_t>(digits - std::uint64_t{high} * 100'000'000);
  const std::uint32_t upper = low / 10'000;
  write_pair(text.chars, high);
  write_quad(text.chars + 2, upper);
  write_quad(text.chars + 6, low - upper * 10'000);
  int count = kCoordinateDigits;
  while (count > 1 && text.chars[count - 1] == '0') --count;
  text.count = count;
  return text;
}

// Copies kCopyBytes and keeps the first `keep` of them.
char* copy_digits(char* out, const char* from, int keep) {
  std::memcpy(out, from, kCopyBytes);
  return out + keep;
}

// %g layout of digits whose first has decimal exponent `exponent` (|exponent|
// < 100): fixed from 10^-4 up to 10^digits, else exponential.
char* write_general(char* out, const DigitText& text, int exponent) {
  const char* digits = text.chars;
  if (exponent >= 0 && exponent < kCoordinateDigits) {
    const int whole = exponent + 1;
    out = copy_digits(out, digits, whole);
    if (text.count <= whole) return out;
    *out++ = '.';
    return copy_digits(out, digits + whole, text.count - whole);
  }
  if (exponent < 0 && exponent >= -4) {
    std::memcpy(out, "0.000", 5);
    return copy_digits(out + 1 - exponent, digits, text.count);
  }
  *out++ = digits[0];
  if (text.count > 1) {
    *out++ = '.';
    out = copy_digits(out, digits + 1, text.count - 1);
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  write_pair(out, static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent));
  return out + 2;
}

// Locale-independent %.*g.
char* write_general_exact(char* out, double value, int precision) {
  return std::to_chars(out, out + kMaxNumberChars, value, std::chars_format::general, precision)
      .ptr;
}

}  // namespace

char* write_coordinate_number(char* out, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto biased = static_cast<int>((bits >> 23) & 0xFF);
  const bool zero = (bits << 1) == 0;
  if (!zero && (biased < kMinFastBiasedExponent || biased > kMaxFastBiasedExponent)) {
    return write_general_exact(out, value, kCoordinateDigits);
  }
  *out = '-';
  out += bits >> 31;
  if (zero) {
    *out = '0';
    return out + 1;
  }
  const DecimalValue decimal = to_decimal((bits & 0x7FFFFF) | 0x800000, biased);
  return write_general(out, digit_text(decimal.digits), decimal.exponent);
}

char* write_plain_number(char* out, double value) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  // Whole numbers of up to six digits print as integers; -0 keeps its sign.
  if (value == std::trunc(value) && std::fabs(value) < kPlainIntegerLimit &&
      !(value == 0.0 && std::signbit(value))) {
    return write_integer(out, static_cast<std::int32_t>(value));
  }
  return write_general_exact(out, value, 6);
}

void append_plain_number(std::string& out, double value) {
  char buffer[kMaxNumberChars];
  out.append(buffer, write_plain_number(buffer, value));
}

}  // namespace dwg
