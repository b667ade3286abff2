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
constexpr std::uint64_t kTailLimit = 100'000'000;       // 10^(digits - 2)
constexpr int kMantissaBits = 23;
constexpr std::uint32_t kMantissaMask = (1u << kMantissaBits) - 1;
constexpr std::uint32_t kImplicitBit = 1u << kMantissaBits;
constexpr int kBiasPlusMantissa = 127 + kMantissaBits;
constexpr int kBiasedExponents = 256;
// Floats from 2^-21 to below 2^33 are scaled to ten digits exactly in 64
// bits; the others (zero, subnormals, non-finite values too) take the
// library's exact path.
constexpr int kMinFastBiasedExponent = 127 - 21;
constexpr int kMaxFastBiasedExponent = 127 + 32;
// Their decimal exponents are -7..9: 2^-21 > 10^-7 and 2^33 < 10^10.
constexpr int kMinFastExponent = -7;
constexpr double kPlainIntegerLimit = 1e6;
// The digit bytes are read back as integers, the first in the lowest byte.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kZeroChars = 0x3030'3030'3030'3030;  // eight '0'

// Room for the sign, nine whole digits, the point and an 8-byte store of the
// fraction, the largest of the fixed-size stores below.
static_assert(kMaxNumberChars >= 1 + (kCoordinateDigits - 1) + 1 + 8);

constexpr std::uint64_t power_of(std::uint64_t base, int exponent) {
  std::uint64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= base;
  return power;
}

// A magnitude mantissa * 2^(biased - 150) times 10^(9 - exponent), its ten
// digits, is mantissa * multiplier / 2^kScaledBits exactly, with the
// multiplier 5^(9 - exponent) * 2^(biased - 150 + 9 - exponent + kScaledBits);
// 0 where that is no integer. The scaled magnitudes stay below 2 * 10^10,
// twice the power of ten of the lower scaling: with 29 bits below the point
// they fit in 64.
constexpr int kScaledBits = 29;

constexpr std::uint64_t multiplier_of(int biased, int exponent) {
  const int scale = kCoordinateDigits - 1 - exponent;
  const int twos = biased - kBiasPlusMantissa + scale + kScaledBits;
  if (twos < 0 || scale < 0) return 0;
  return power_of(5, scale) << twos;
}

// The ten digits of a scaled magnitude, rounded half to even by the
// shifted-out bits (the lowest kept bit tips an exact half).
constexpr std::uint64_t rounded(std::uint64_t scaled) {
  const std::uint64_t odd = (scaled >> kScaledBits) & 1;
  return (scaled + (std::uint64_t{1} << (kScaledBits - 1)) - 1 + odd) >> kScaledBits;
}

// The floats of one biased exponent have the decimal exponent of its first
// one, `low`, or, from the mantissa `threshold` on, once rounded, low + 1 (the
// threshold lies beyond every mantissa where none reaches it). Each biased
// exponent has two scalings, for low and low + 1; outside the fast ones their
// multipliers are 0, which makes the digits 0. The common layout, two to nine
// digits before the point, has their count beside.
struct Binades {
  std::array<std::uint32_t, kBiasedExponents> thresholds;
  std::array<std::uint64_t, 2 * kBiasedExponents> multipliers;
  std::array<std::int8_t, 2 * kBiasedExponents> exponents;
  std::array<std::uint8_t, 2 * kBiasedExponents> wholes;  // 0 for the other layouts
};

constexpr std::uint8_t common_whole(int exponent) {
  return static_cast<std::uint8_t>(exponent >= 1 && exponent <= 8 ? exponent + 1 : 0);
}

constexpr Binades binades() {
  Binades binades{};
  for (int biased = kMinFastBiasedExponent; biased <= kMaxFastBiasedExponent; ++biased) {
    // floor((biased - 127) * log10(2)), the decimal exponent of 2^(biased - 127).
    const int low = ((biased - 127) * 78913) >> 18;
    const std::uint64_t lower = multiplier_of(biased, low);
    // Binary search of the first mantissa rounding to 10^10.
    std::uint32_t below = kImplicitBit;
    std::uint32_t threshold = kImplicitBit << 1;
    while (below < threshold) {
      const std::uint32_t middle = below + (threshold - below) / 2;
      if (rounded(middle * lower) >= kDigitsLimit) {
        threshold = middle;
      } else {
        below = middle + 1;
      }
    }
    const auto at = static_cast<std::size_t>(biased);
    binades.thresholds[at] = threshold;
    binades.multipliers[2 * at] = lower;
    binades.multipliers[2 * at + 1] = multiplier_of(biased, low + 1);
    binades.exponents[2 * at] = static_cast<std::int8_t>(low);
    binades.exponents[2 * at + 1] = static_cast<std::int8_t>(low + 1);
    binades.wholes[2 * at] = common_whole(low);
    binades.wholes[2 * at + 1] = common_whole(low + 1);
  }
  return binades;
}

// Every mantissa of a fast biased exponent gets ten digits from its scaling,
// without overflow, and a decimal exponent from kMinFastExponent on (up to 9:
// a scaling by 10^-1 has no multiplier).
constexpr bool ten_digits_everywhere(const Binades& binades) {
  constexpr std::uint32_t top = (kImplicitBit << 1) - 1;
  constexpr std::uint64_t room = ~std::uint64_t{0} - (std::uint64_t{1} << kScaledBits);
  for (std::size_t i = kMinFastBiasedExponent; i <= kMaxFastBiasedExponent; ++i) {
    const std::uint32_t threshold = binades.thresholds[i];
    const std::uint64_t lower = binades.multipliers[2 * i];
    const std::uint64_t upper = binades.multipliers[2 * i + 1];
    if (lower == 0 || top > room / lower || rounded(kImplicitBit * lower) < kLowestDigits ||
        binades.exponents[2 * i] < kMinFastExponent) {
      return false;
    }
    if (threshold > top) continue;
    if (upper == 0 || rounded(threshold * upper) < kLowestDigits ||
        rounded(top * upper) >= kDigitsLimit) {
      return false;
    }
  }
  return true;
}

// The digits of every number below Count, sizeof(Chars) of them, the first in
// the lowest byte.
template <std::size_t Count, typename Chars>
constexpr std::array<Chars, Count> digit_table() {
  std::array<Chars, Count> table{};
  for (std::size_t value = 0; value < Count; ++value) {
    Chars chars = 0;
    std::size_t rest = value;
    for (std::size_t digit = 0; digit < sizeof(Chars); ++digit, rest /= 10) {
      chars = static_cast<Chars>((chars << 8) | ('0' + rest % 10));
    }
    table[value] = chars;
  }
  return table;
}

// The tables of the fast path in one object, at one base address.
struct FastTables {
  Binades binades;
  std::array<std::uint32_t, 10'000> quads;
  std::array<std::uint16_t, 100> pairs;
};

constexpr FastTables kFast{binades(), digit_table<10'000, std::uint32_t>(),
                           digit_table<100, std::uint16_t>()};
static_assert(ten_digits_everywhere(kFast.binades));

// floor(value / divisor) as (value * multiplier) >> shift for the values below
// a limit: the multiplier ceil(2^shift / divisor) errs by less than 1/divisor.
struct Division {
  std::uint64_t multiplier;
  int shift;
};

constexpr Division division_by(std::uint64_t divisor, int shift) {
  const std::uint64_t power = std::uint64_t{1} << shift;
  return {(power + divisor - 1) / divisor, shift};
}

constexpr bool exact_below(const Division& division, std::uint64_t divisor, std::uint64_t limit) {
  const std::uint64_t excess = division.multiplier * divisor - (std::uint64_t{1} << division.shift);
  return limit * excess < (std::uint64_t{1} << division.shift) &&
         limit <= ~std::uint64_t{0} / division.multiplier;
}

// By 10^8 = 2^8 * 390625 below 10^10, the dividend shifted first; by 10^4
// below 10^8.
constexpr std::uint64_t kTailLimitOdd = kTailLimit >> 8;
constexpr Division kByTailLimit = division_by(kTailLimitOdd, 45);
constexpr Division kByTenThousand = division_by(10'000, 40);
static_assert(kTailLimitOdd << 8 == kTailLimit);
static_assert(exact_below(kByTailLimit, kTailLimitOdd, kDigitsLimit >> 8));
static_assert(exact_below(kByTenThousand, 10'000, kTailLimit));

void store(char* out, std::uint16_t chars) {
  std::memcpy(out, &chars, sizeof chars);
}
void store(char* out, std::uint64_t chars) {
  std::memcpy(out, &chars, sizeof chars);
}

// Ten digits 10^9 <= digits < 10^10 as text: the first two, the other eight
// (the first in the lowest byte), and which of those eight are not '0'.
struct DigitText {
  std::uint16_t head;
  std::uint64_t tail;
  std::uint64_t nonzero;  // the tail's bytes less '0'
};

DigitText digit_text(std::uint64_t digits) {
  const std::uint64_t high = ((digits >> 8) * kByTailLimit.multiplier) >> kByTailLimit.shift;
  const std::uint64_t low = digits - high * kTailLimit;
  const std::uint64_t upper = (low * kByTenThousand.multiplier) >> kByTenThousand.shift;
  const std::uint64_t tail =
      kFast.quads[upper] | (std::uint64_t{kFast.quads[low - upper * 10'000]} << 32);
  return {kFast.pairs[high], tail, tail ^ kZeroChars};
}

// How many digits are significant, up to the last that is not '0'.
std::ptrdiff_t significant_digits(const DigitText& text) {
  if (text.nonzero != 0) return 3 + static_cast<unsigned>(63 - std::countl_zero(text.nonzero)) / 8;
  return (text.head >> 8) != '0' ? 2 : 1;
}

// The digits with `whole` of them before the point, 2 <= whole < 10, and the
// point only if a significant one follows.
char* write_with_point(char* out, const DigitText& text, std::ptrdiff_t whole) {
  store(out, text.head);
  store(out + 2, text.tail);
  char* const point = out + whole;
  *point = '.';
  // The digits after the point, stored once more one byte further on.
  const int fraction_bits = 8 * static_cast<int>(whole - 2);
  store(point + 1, text.tail >> fraction_bits);
  const std::uint64_t fraction = text.nonzero >> fraction_bits;
  if (fraction == 0) return point;
  return point + 2 + static_cast<unsigned>(63 - std::countl_zero(fraction)) / 8;
}

// The digits with a point after the first one if more are significant.
char* write_point_after_first(char* out, const DigitText& text) {
  const std::ptrdiff_t count = significant_digits(text);
  store(out + 1, text.head);
  store(out + 3, text.tail);
  out[0] = out[1];
  out[1] = '.';
  return out + (count > 1 ? count + 1 : 1);
}

// %g layout of the digits for the decimal exponents of the fast path other
// than 1..8: fixed from 10^-4 on, else exponential.
char* write_general(char* out, const DigitText& text, int exponent) {
  if (exponent == kCoordinateDigits - 1) {  // ten whole digits
    store(out, text.head);
    store(out + 2, text.tail);
    return out + kCoordinateDigits;
  }
  if (exponent == 0) return write_point_after_first(out, text);
  if (exponent >= -4) {
    store(out, std::uint64_t{0x3030'3030'3030'2E30});  // "0.000000"
    const int prefix = 1 - exponent;                   // "0." and the zeros
    store(out + prefix, text.head);
    store(out + prefix + 2, text.tail);
    return out + prefix + significant_digits(text);
  }
  // -7 <= exponent <= -5.
  out = write_point_after_first(out, text);
  std::memcpy(out, "e-0", 3);
  out[3] = static_cast<char>('0' - exponent);
  return out + 4;
}

// Locale-independent %.*g.
char* write_general_exact(char* out, double value, int precision) {
  return std::to_chars(out, out + kMaxNumberChars, value, std::chars_format::general, precision)
      .ptr;
}

// Zero, subnormals, the magnitudes outside the fast binades and non-finite
// values.
char* write_rare_coordinate(char* out, float value) {
  if (value == 0) {
    *out = '-';
    out += std::signbit(value);
    *out = '0';
    return out + 1;
  }
  return write_general_exact(out, value, kCoordinateDigits);
}

}  // namespace

char* write_coordinate_number(char* out, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = (bits << 1) >> (kMantissaBits + 1);
  const std::uint32_t mantissa = (bits & kMantissaMask) | kImplicitBit;
  const Binades& binades = kFast.binades;
  const std::size_t at = 2 * biased + (mantissa >= binades.thresholds[biased]);
  const std::uint64_t digits = rounded(mantissa * binades.multipliers[at]);
  if (digits == 0) return write_rare_coordinate(out, value);
  *out = '-';
  out += bits >> 31;
  const DigitText text = digit_text(digits);
  // Most coordinates have two to nine whole digits.
  const std::ptrdiff_t whole = binades.wholes[at];
  if (whole != 0) return write_with_point(out, text, whole);
  return write_general(out, text, binades.exponents[at]);
}

char* write_plain_number(char* out, double value) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  // Whole numbers of up to six digits print as integers; -0 keeps its sign.
  if (std::fabs(value) < kPlainIntegerLimit) {
    const auto whole = static_cast<std::int32_t>(value);
    if (whole == value && !(whole == 0 && std::signbit(value))) return write_integer(out, whole);
  }
  return write_general_exact(out, value, 6);
}

void append_plain_number(std::string& out, double value) {
  char buffer[kMaxNumberChars];
  out.append(buffer, write_plain_number(buffer, value));
}

}  // namespace dwg
