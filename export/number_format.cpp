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
// Floats from 2^-19 to below 2^33 are scaled by 10^p, p in 0..15, exactly in
// 64 bits (mantissa * 5^15 < 2^59); the others take the library's exact path.
constexpr int kMinFastBiasedExponent = 127 - 19;
constexpr int kMaxFastBiasedExponent = 127 + 32;
constexpr int kMantissaBits = 23;
constexpr int kBiasPlusMantissa = 127 + kMantissaBits;
// Digits are moved in fixed 16-byte copies, which cost less than exact ones.
constexpr int kCopyBytes = 16;
constexpr double kPlainIntegerLimit = 1e6;
// The digit bytes are read back as integers, the first in the lowest byte.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kZeroChars = 0x3030'3030'3030'3030;  // eight '0'

// Room for the sign, the whole digits, the point and a fixed copy.
static_assert(kMaxNumberChars >= 1 + kCoordinateDigits + 1 + kCopyBytes);

constexpr std::uint64_t power_of(std::uint64_t base, int exponent) {
  std::uint64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= base;
  return power;
}

// The decimal exponent of the floats of one binary exponent: `low`, or
// low + 1 for the mantissas from `threshold` on (a power of ten inside the
// binade; otherwise the threshold lies beyond every mantissa).
struct Binade {
  std::uint32_t threshold;
  int low;
};

// 10^(low + 1) in mantissa units of the binade, 2^(biased - 150), rounded up.
constexpr std::uint64_t ten_power_threshold(int low, int biased) {
  const int units = kBiasPlusMantissa - biased;  // the power of ten times 2^units
  const int ten = low + 1;
  if (ten >= 0 && units >= 0) return power_of(10, ten) << units;
  if (ten >= 0) {
    const std::uint64_t divisor = std::uint64_t{1} << -units;
    return (power_of(10, ten) + divisor - 1) / divisor;
  }
  const std::uint64_t divisor = power_of(10, -ten);
  return ((std::uint64_t{1} << units) + divisor - 1) / divisor;
}

constexpr int kMaxScale = 15;

constexpr std::array<std::uint64_t, kMaxScale + 1> kPowersOfFive = [] {
  std::array<std::uint64_t, kMaxScale + 1> powers{};
  for (int i = 0; i <= kMaxScale; ++i) powers[static_cast<std::size_t>(i)] = power_of(5, i);
  return powers;
}();

constexpr int kFastBinades = kMaxFastBiasedExponent - kMinFastBiasedExponent + 1;

constexpr std::array<Binade, kFastBinades> kBinades = [] {
  std::array<Binade, kFastBinades> binades{};
  for (int i = 0; i < kFastBinades; ++i) {
    const int biased = kMinFastBiasedExponent + i;
    // floor((biased - 127) * log10(2)), the decimal exponent of 2^(biased - 127).
    const int low = ((biased - 127) * 78913) >> 18;
    const std::uint64_t threshold = ten_power_threshold(low, biased);
    const std::uint64_t beyond = std::uint64_t{1} << (kMantissaBits + 1);
    binades[static_cast<std::size_t>(i)] = {
        static_cast<std::uint32_t>(threshold < beyond ? threshold : beyond), low};
  }
  return binades;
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
// range, scaled exactly by 10^p, p = 9 - its decimal exponent: the bits
// shifted out round the ten digits, ties to even.
DecimalValue to_decimal(std::uint32_t mantissa, int biased) {
  const Binade& binade = kBinades[static_cast<std::size_t>(biased - kMinFastBiasedExponent)];
  const int exponent = binade.low + (mantissa >= binade.threshold);
  const int scale = kCoordinateDigits - 1 - exponent;
  const std::uint64_t product = mantissa * kPowersOfFive[static_cast<std::size_t>(scale)];
  const int shift = biased - kBiasPlusMantissa + scale;  // product * 2^shift
  if (shift >= 0) return {product << shift, exponent};
  // Halves round to the even quotient: its lowest bit tips an exact half.
  const int dropped = -shift;
  const std::uint64_t half_less_one = (std::uint64_t{1} << (dropped - 1)) - 1;
  const std::uint64_t odd = (product >> dropped) & 1;
  DecimalValue decimal{(product + half_less_one + odd) >> dropped, exponent};
  if (decimal.digits == kDigitsLimit) {
    decimal.digits = kLowestDigits;
    ++decimal.exponent;
  }
  return decimal;
}

std::uint32_t quad_of(std::uint32_t value) {
  std::uint32_t quad;
  std::memcpy(&quad, &kDigitQuads[4 * value], sizeof quad);
  return quad;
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
  const auto high = static_cast<std::uint32_t>(digits / 100'000'000);
  const auto low = static_cast<std::uint32_t>(digits - std::uint64_t{high} * 100'000'000);
  const std::uint32_t upper = low / 10'000;
  // The last eight digits, the first in the lowest byte.
  const std::uint64_t tail = quad_of(upper) | (std::uint64_t{quad_of(low - upper * 10'000)} << 32);
  write_pair(text.chars, high);
  std::memcpy(text.chars + 2, &tail, sizeof tail);
  std::memcpy(text.chars + 10, &kZeroChars, sizeof kZeroChars);
  std::memcpy(text.chars + 18, &kZeroChars, sizeof kZeroChars);
  // Trailing zeros are the highest '0' bytes of the tail, then the second digit.
  const std::uint64_t nonzero = tail ^ kZeroChars;
  if (nonzero != 0) {
    text.count = kCoordinateDigits - std::countl_zero(nonzero) / 8;
  } else {
    text.count = high % 10 != 0 ? 2 : 1;
  }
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
