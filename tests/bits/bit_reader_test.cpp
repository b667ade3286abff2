/*
 * Checks BitReader against encodings made by the test BitWriter. Most tests go through check_rows:
 * each row writes one value after a prefix of alternating bits and is read back at every start bit
 * in kStartBits. Each read must give the value bit for bit, advance by exactly the row's bit count
 * and leave the error flag clear. The same row with the limit one bit short must set the flag and
 * give a fixed fallback. Other tests cover handle resolution, seeking, limits, alignment, the
 * sticky error state, per-reader code pages, color fields per version, and random reads that must
 * keep the position within the buffer.
 */
#include "dwg/bits/bit_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dwg/bits/dwg_version.h"
#include "tests/support/bit_writer.h"

namespace {

using dwg::BitReader;
using testsupport::BitWriter;

// Start bits every row is read at: aligned, every odd shift and past a byte.
constexpr std::uint64_t kStartBits[] = {0, 1, 3, 5, 7, 8, 13};

double from_bits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}
std::uint64_t to_bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

bool same(std::uint64_t a, std::uint64_t b) {
  return a == b;
}
// Compares bit patterns, so -0.0 differs from 0.0 and the NaN of BD code 3 matches itself, neither
// of which == would give.
bool same(double a, double b) {
  return to_bits(a) == to_bits(b);
}
bool same(const dwg::Vec2d& a, const dwg::Vec2d& b) {
  return same(a.x, b.x) && same(a.y, b.y);
}
bool same(const dwg::Vec3d& a, const dwg::Vec3d& b) {
  return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool same(const dwg::HandleRef& a, const dwg::HandleRef& b) {
  return a.code == b.code && a.value == b.value;
}

// One encoded value: how to write it, what the reader must give, and how
// many bits the encoding takes.
template <typename T>
struct Row {
  const char* name;
  std::function<void(BitWriter&)> write;
  T expected;
  std::uint64_t bits;
};

// A prefix of `start` bits (alternating ones and zeros, so a misaligned read
// shows), then the row's encoding, then a few set bits.
BitWriter fixture(std::uint64_t start, const std::function<void(BitWriter&)>& write) {
  BitWriter w;
  for (std::uint64_t i = 0; i < start; ++i) w.write_bit(i % 2 == 0);
  write(w);
  // Five set bits after the encoding put data past the value, so the reader must stop at the
  // encoding's own length rather than at the end of the buffer.
  w.write_bits(0x1F, 5);
  return w;
}

// Reads every row at every start bit, then again with the buffer ended one
// bit short: the error flag must be set and the read must yield `on_error`
// (or pass `error_check`).
template <typename T, typename Read>
void check_rows(const std::vector<Row<T>>& rows, Read read, T on_error = T{},
                std::function<bool(const T&)> error_check = {}) {
  for (const Row<T>& row : rows) {
    for (const std::uint64_t start : kStartBits) {
      SCOPED_TRACE(std::string(row.name) + " at bit " + std::to_string(start));
      const BitWriter w = fixture(start, row.write);
      BitReader reader(w.bytes().data(), w.bytes().size());
      reader.seek(start);
      const T value = read(reader);
      EXPECT_TRUE(same(value, row.expected));
      // The exact bit count also catches a read that got the right value but left the position
      // wrong, which would shift every later field.
      EXPECT_EQ(reader.position(), start + row.bits);
      EXPECT_FALSE(reader.has_error());

      // A zero-bit encoding cannot be cut short, so there is no truncated read to check.
      if (row.bits == 0) continue;
      // The limit ends one bit before the encoding does. A 2-bit BD code 1 at start 5 gets limit
      // 6, so its second code bit is out of reach.
      const std::uint64_t cut_end = start + row.bits - 1;
      // Only start 0 with a one-bit row gives a cut end of 0; the buffer is then passed as empty,
      // so the zero-size case is read too.
      BitReader truncated(w.bytes().data(), cut_end == 0 ? 0 : w.bytes().size());
      truncated.set_limit(cut_end);
      truncated.seek(start);
      const T cut = read(truncated);
      EXPECT_TRUE(truncated.has_error());
      // A table may give its own check instead of an exact fallback, as the handle table does,
      // because a cut handle keeps its code.
      EXPECT_TRUE(error_check ? error_check(cut) : same(cut, on_error));
    }
  }
}

TEST(BitReaderTypes, RawBytes) {
  check_rows<std::uint64_t>({{"RC 00", [](BitWriter& w) { w.write_rc(0x00); }, 0x00, 8},
                             {"RC A5", [](BitWriter& w) { w.write_rc(0xA5); }, 0xA5, 8},
                             {"RC FF", [](BitWriter& w) { w.write_rc(0xFF); }, 0xFF, 8}},
                            [](BitReader& r) { return std::uint64_t{r.read_rc()}; });
  check_rows<std::uint64_t>({{"RS", [](BitWriter& w) { w.write_rs(0x1234); }, 0x1234, 16},
                             {"RS FFFF", [](BitWriter& w) { w.write_rs(0xFFFF); }, 0xFFFF, 16}},
                            [](BitReader& r) { return std::uint64_t{r.read_rs()}; });
  check_rows<std::uint64_t>({{"RL", [](BitWriter& w) { w.write_rl(0x89ABCDEF); }, 0x89ABCDEF, 32},
                             {"RL 1", [](BitWriter& w) { w.write_rl(1); }, 1, 32}},
                            [](BitReader& r) { return std::uint64_t{r.read_rl()}; });
  // -0.0 and 1e300 show that the sign and exponent bits come through; only the bitwise compare
  // tells -0.0 from 0.0.
  check_rows<double>({{"RD 3.25", [](BitWriter& w) { w.write_rd(3.25); }, 3.25, 64},
                      {"RD -0", [](BitWriter& w) { w.write_rd(-0.0); }, -0.0, 64},
                      {"RD 1e300", [](BitWriter& w) { w.write_rd(1e300); }, 1e300, 64}},
                     [](BitReader& r) { return r.read_rd(); });
}

// Raw and patched values at every shift, ending at the buffer's last byte or
// well before it, so that both the byte-wise and the word-wise reads give the
// value written.
TEST(BitReaderTypes, RawAndPatchedValuesAtEveryShiftAndBufferEnd) {
  // Every byte of this value differs, so a byte taken from the wrong place shows in the result.
  const double value = from_bits(0x0123456789ABCDEFull);
  const double near = from_bits(0x0123000000000000ull);  // a DD default with other low bytes
  const struct {
    const char* what;
    std::function<void(BitWriter&)> write;
    std::function<bool(BitReader&)> read;
    std::uint64_t bits;
  } rows[] = {
      {"RS", [](BitWriter& w) { w.write_rs(0xA55A); },
       [](BitReader& r) { return r.read_rs() == 0xA55A; }, 16},
      {"RL", [](BitWriter& w) { w.write_rl(0x89ABCDEF); },
       [](BitReader& r) { return r.read_rl() == 0x89ABCDEFu; }, 32},
      {"RD", [&](BitWriter& w) { w.write_rd(value); },
       [&](BitReader& r) { return same(r.read_rd(), value); }, 64},
      {"DD four bytes",
       [&](BitWriter& w) {
         // The default shares the value's upper four bytes, so only the low four are written: 2
         // code bits plus 32 gives 34. With near, which shares only the upper two bytes, six bytes
         // are written: 2 plus 48 gives 50.
         w.write_dd(from_bits(0x0123456789ABCDEFull), from_bits(0x01234567FFFFFFFFull));
       },
       [&](BitReader& r) { return same(r.read_dd(from_bits(0x01234567FFFFFFFFull)), value); }, 34},
      {"DD six bytes", [&](BitWriter& w) { w.write_dd(value, near); },
       [&](BitReader& r) { return same(r.read_dd(near), value); }, 50},
  };
  for (const auto& row : rows) {
    // Sixteen start bits cover every shift within a byte twice, once in the first byte and once in
    // the second.
    for (std::uint64_t start = 0; start < 16; ++start) {
      // Tail 0 ends the buffer in the byte holding the value's last bit; tail 9 leaves more than a
      // whole 64-bit word after it.
      for (const unsigned tail_bytes : {0u, 9u}) {
        SCOPED_TRACE(std::string(row.what) + " at bit " + std::to_string(start) + ", tail " +
                     std::to_string(tail_bytes));
        BitWriter w;
        for (std::uint64_t i = 0; i < start; ++i) w.write_bit(i % 2 == 0);
        row.write(w);
        for (unsigned i = 0; i < tail_bytes; ++i) w.write_rc(0xFF);
        BitReader reader(w.bytes().data(), w.bytes().size());
        reader.seek(start);
        EXPECT_TRUE(row.read(reader));
        EXPECT_EQ(reader.position(), start + row.bits);
        EXPECT_FALSE(reader.has_error());
      }
    }
  }
}

TEST(BitReaderTypes, BitsAndBitPairs) {
  check_rows<std::uint64_t>({{"B 1", [](BitWriter& w) { w.write_b(true); }, 1, 1},
                             {"B 0", [](BitWriter& w) { w.write_b(false); }, 0, 1}},
                            [](BitReader& r) { return std::uint64_t{r.read_b()}; });
  check_rows<std::uint64_t>({{"BB 0", [](BitWriter& w) { w.write_bb(0); }, 0, 2},
                             {"BB 2", [](BitWriter& w) { w.write_bb(2); }, 2, 2},
                             {"BB 3", [](BitWriter& w) { w.write_bb(3); }, 3, 2}},
                            [](BitReader& r) { return std::uint64_t{r.read_bits(2)}; });
  for (const unsigned count : {1u, 5u, 7u, 8u}) {
    // 0xA5 is cut to its low count bits: count 1 gives 1, 5 gives 0x05, 7 gives 0x25 and 8 gives
    // 0xA5.
    const std::uint64_t value = 0xA5u & ((1u << count) - 1);
    check_rows<std::uint64_t>(
        {{"read_bits", [=](BitWriter& w) { w.write_bits(value, count); }, value, count}},
        [=](BitReader& r) { return std::uint64_t{r.read_bits(count)}; });
  }
}

TEST(BitReaderTypes, BitShort) {
  // Two code bits choose the form. Code 0 is a full 16-bit short (18 bits, even for 7), code 1 one
  // byte (10 bits), and codes 2 and 3 give 0 and 256 from the code alone (2 bits).
  check_rows<std::uint64_t>(
      {{"code 0", [](BitWriter& w) { w.write_bs_code(0, 0x1234); }, 0x1234, 18},
       {"code 0 small", [](BitWriter& w) { w.write_bs_code(0, 7); }, 7, 18},
       {"code 1", [](BitWriter& w) { w.write_bs_code(1, 0xFE); }, 0xFE, 10},
       {"code 2", [](BitWriter& w) { w.write_bs_code(2, 0); }, 0, 2},
       {"code 3", [](BitWriter& w) { w.write_bs_code(3, 0); }, 256, 2}},
      [](BitReader& r) { return std::uint64_t{r.read_bs()}; });
}

TEST(BitReaderTypes, BitLong) {
  // Like BS, but code 0 carries 32 bits (34 in all), code 1 a byte (10), and codes 2 and 3 give 0
  // and 256 from the code alone.
  check_rows<std::uint64_t>(
      {{"code 0", [](BitWriter& w) { w.write_bl_code(0, 0xDEADBEEF); }, 0xDEADBEEF, 34},
       {"code 1", [](BitWriter& w) { w.write_bl_code(1, 0x80); }, 0x80, 10},
       {"code 2", [](BitWriter& w) { w.write_bl_code(2, 0); }, 0, 2},
       {"code 3", [](BitWriter& w) { w.write_bl_code(3, 0); }, 256, 2}},
      [](BitReader& r) { return std::uint64_t{r.read_bl()}; });
}

TEST(BitReaderTypes, BitLongLong) {
  // A 3-bit byte count is followed by that many bytes, 3 + 8n bits in all: 3 bytes take 27 bits.
  check_rows<std::uint64_t>(
      {{"0 bytes", [](BitWriter& w) { w.write_bll_count(0, 0); }, 0, 3},
       {"1 byte", [](BitWriter& w) { w.write_bll_count(1, 0x9A); }, 0x9A, 11},
       {"3 bytes", [](BitWriter& w) { w.write_bll_count(3, 0x123456); }, 0x123456, 27},
       {"7 bytes (count bits 111)",
        [](BitWriter& w) {
          // Count 7 is written by hand with the bytes low first, so 07 is the lowest byte, giving
          // 0x01020304050607 in 3 + 56 = 59 bits.
          w.write_bits(0b111, 3);
          for (std::uint8_t b : {0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}) w.write_rc(b);
        },
        0x01020304050607, 59}},
      [](BitReader& r) { return r.read_bll(); });
}

TEST(BitReaderTypes, BitDouble) {
  const double nan = from_bits(0x7FF8000000000000);
  // Code 0 carries a full double (66 bits); codes 1, 2 and 3 give 1.0, 0.0 and this NaN from the
  // two code bits alone.
  check_rows<double>({{"code 0", [](BitWriter& w) { w.write_bd_code(0, -12.5); }, -12.5, 66},
                      {"code 0 one", [](BitWriter& w) { w.write_bd_code(0, 1.0); }, 1.0, 66},
                      {"code 1", [](BitWriter& w) { w.write_bd_code(1, 0); }, 1.0, 2},
                      {"code 2", [](BitWriter& w) { w.write_bd_code(2, 0); }, 0.0, 2},
                      {"code 3", [](BitWriter& w) { w.write_bd_code(3, 0); }, nan, 2}},
                     [](BitReader& r) { return r.read_bd(); });
}

TEST(BitReaderTypes, DefaultDouble) {
  // Default 1.0 is 3FF0000000000000.
  const double def = 1.0;
  // Code 1 keeps the default's upper four bytes and takes the low four from the stream: default
  // 0x3FF0000000000000 with written 0x4000000011223344 reads as 0x3FF0000011223344. Code 2 also
  // takes bytes 4 and 5, and code 3 a whole double. In the last row the writer chooses: the value
  // shares four bytes with 1.0, so code 1 and 34 bits. A cut read gives the default.
  check_rows<double>(
      {{"code 0", [](BitWriter& w) { w.write_bb(0); }, def, 2},
       {"code 1 patches bytes 0..3",
        [](BitWriter& w) { w.write_dd_code(1, from_bits(0x4000000011223344)); },
        from_bits(0x3FF0000011223344), 34},
       {"code 2 patches bytes 4,5 then 0..3",
        [](BitWriter& w) { w.write_dd_code(2, from_bits(0x4000AABB11223344)); },
        from_bits(0x3FF0AABB11223344), 50},
       {"code 3", [](BitWriter& w) { w.write_dd_code(3, -7.75); }, -7.75, 66},
       {"chosen code", [](BitWriter& w) { w.write_dd(from_bits(0x3FF0000000000001), 1.0); },
        from_bits(0x3FF0000000000001), 34}},
      [def](BitReader& r) { return r.read_dd(def); }, def);
}

TEST(BitReaderTypes, PointsThicknessExtrusion) {
  // 2BD is two BDs: 1.5 takes 66 bits and 0.0 takes 2, while two 1.0 values take 2 bits each.
  check_rows<dwg::Vec2d>({{"2BD", [](BitWriter& w) { w.write_2bd(1.5, 0.0); }, {1.5, 0.0}, 66 + 2},
                          {"2BD ones", [](BitWriter& w) { w.write_2bd(1.0, 1.0); }, {1.0, 1.0}, 4}},
                         [](BitReader& r) { return r.read_2bd(); });
  check_rows<dwg::Vec3d>(
      {{"3BD", [](BitWriter& w) { w.write_3bd(0.0, -2.0, 1.0); }, {0.0, -2.0, 1.0}, 2 + 66 + 2}},
      [](BitReader& r) { return r.read_3bd(); });
  // BT is one flag bit that alone means 0.0, otherwise a BD follows: 2.5 costs 1 + 66 bits and 1.0
  // costs 1 + 2.
  check_rows<double>({{"BT default", [](BitWriter& w) { w.write_bt(0.0); }, 0.0, 1},
                      {"BT value", [](BitWriter& w) { w.write_bt(2.5); }, 2.5, 1 + 66},
                      {"BT one", [](BitWriter& w) { w.write_bt(1.0); }, 1.0, 3}},
                     [](BitReader& r) { return r.read_bt(); });
  // BE is one flag bit that alone means (0, 0, 1), otherwise three BDs follow: 0 and 1 cost 2 bits
  // each, 0.5 costs 66.
  check_rows<dwg::Vec3d>(
      {{"BE default", [](BitWriter& w) { w.write_be(0, 0, 1); }, {0, 0, 1}, 1},
       {"BE value", [](BitWriter& w) { w.write_be(0, 1, 0); }, {0, 1, 0}, 1 + 2 + 2 + 2},
       {"BE tilted", [](BitWriter& w) { w.write_be(0.5, 0, 1); }, {0.5, 0, 1}, 1 + 66 + 2 + 2}},
      [](BitReader& r) { return r.read_be(); });
}

TEST(BitReaderTypes, ModularShort) {
  // MS is a run of little-endian 16-bit words, each giving 15 value bits, with the high bit asking
  // for another word. Bytes 80 80 01 00 give word 0x8080 (continue, low bits 0x80), then 0x0001
  // (stop, shifted up 15 to 0x8000), so 0x8080 in 32 bits. 30 bits fit in two words; 32 bits need
  // three.
  check_rows<std::uint64_t>(
      {{"one word", [](BitWriter& w) { w.write_ms(0x7FFF); }, 0x7FFF, 16},
       {"bytes 80 80 01 00",
        [](BitWriter& w) {
          for (std::uint8_t b : {0x80, 0x80, 0x01, 0x00}) w.write_rc(b);
        },
        0x8080, 32},
       {"two words", [](BitWriter& w) { w.write_ms(0x3FFFFFFF); }, 0x3FFFFFFF, 32},
       {"three words", [](BitWriter& w) { w.write_ms(0xFFFFFFFF); }, 0xFFFFFFFF, 48}},
      [](BitReader& r) { return std::uint64_t{r.read_ms()}; });
}

TEST(BitReaderTypes, ModularShortThirdWordContinuing) {
  // A third word whose high bit asks for more is an error, even though a fourth word is present.
  BitWriter w;
  w.write_rs(0xFFFF);
  w.write_rs(0xFFFF);
  w.write_rs(0x8001);
  w.write_rs(0x0000);
  BitReader r(w.bytes().data(), w.bytes().size());
  r.read_ms();
  EXPECT_TRUE(r.has_error());
}

TEST(BitReaderTypes, ObjectType) {
  // Code 0 is one byte (10 bits) and code 1 one byte plus 0x1F0, so 0x22 reads as 0x212. Codes 2
  // and 3 are a 16-bit value (18 bits).
  check_rows<std::uint64_t>(
      {{"code 0", [](BitWriter& w) { w.write_ot_code(0, 0x55); }, 0x55, 10},
       {"code 1", [](BitWriter& w) { w.write_ot_code(1, 0x1F0 + 0x22); }, 0x212, 10},
       {"code 2", [](BitWriter& w) { w.write_ot_code(2, 0x1234); }, 0x1234, 18},
       {"code 3", [](BitWriter& w) { w.write_ot_code(3, 0x0321); }, 0x0321, 18}},
      [](BitReader& r) { return std::uint64_t{r.read_ot()}; });
}

TEST(BitReaderTypes, Handle) {
  // The first byte holds the code in its high nibble and the value's byte count in its low one,
  // and the value bytes follow high byte first: code 5 with two bytes takes 8 + 16 bits.
  check_rows<dwg::HandleRef>(
      {{"code 4 no bytes", [](BitWriter& w) { w.write_handle(4, 0); }, {4, 0}, 8},
       {"code 5 two bytes", [](BitWriter& w) { w.write_handle(5, 0x1A2B); }, {5, 0x1A2B}, 24},
       {"code C eight bytes",
        [](BitWriter& w) { w.write_handle(0xC, 0x0102030405060708); },
        {0xC, 0x0102030405060708},
        72},
       {"ten bytes keep the last eight",
        [](BitWriter& w) {
          // Byte 0x3A gives code 3 and ten bytes. They are read high first and only the last eight
          // stay, giving 0x030405060708090A in 8 + 80 bits.
          w.write_rc(0x3A);
          for (int i = 1; i <= 10; ++i) w.write_rc(static_cast<std::uint8_t>(i));
        },
        {3, 0x030405060708090A},
        88}},
      [](BitReader& r) { return r.read_handle(); }, {},
      // A cut value keeps the code read from the first byte.
      [](const dwg::HandleRef& ref) { return ref.value == 0; });
}

TEST(BitReaderTypes, HandleValueCutKeepsCode) {
  // Handle byte 0x0C announces 12 value bytes; with fewer than 96 bits left
  // the code (0) stays and the value is 0.
  BitWriter w;
  // 0x0C gives code 0 and twelve value bytes, but only eleven follow.
  w.write_rc(0x0C);
  for (int i = 0; i < 11; ++i) w.write_rc(0xFF);
  BitReader r(w.bytes().data(), w.bytes().size());
  const dwg::HandleRef ref = r.read_handle();
  EXPECT_TRUE(r.has_error());
  EXPECT_EQ(ref.code, 0);
  EXPECT_EQ(ref.value, 0u);

  BitWriter v;
  // 0x52 gives code 5 and two value bytes, with only one present: the code stays and the value is
  // 0.
  v.write_rc(0x52);
  v.write_rc(0x01);
  BitReader cut(v.bytes().data(), v.bytes().size());
  const dwg::HandleRef partial = cut.read_handle();
  EXPECT_TRUE(cut.has_error());
  EXPECT_EQ(partial.code, 5);
  EXPECT_EQ(partial.value, 0u);
}

TEST(HandleRefTest, Resolution) {
  struct Case {
    std::uint64_t handle;
    std::uint8_t code;
    std::uint64_t value;
    std::uint64_t expected;
  };
  // Codes 2 to 5 give the value itself. Codes 6 and 8 give the handle plus or minus one, and 0xA
  // and 0xC the handle plus or minus the value: 0x20 - 5 = 0x1B. A result that would fall below
  // zero gives 0, as for handle 0 with code 8 or handle 5 minus 9, and code 0 gives 0.
  const Case cases[] = {
      {0x20, 2, 0x55, 0x55}, {0x20, 3, 0x55, 0x55}, {0x20, 4, 0x55, 0x55}, {0x20, 5, 0x55, 0x55},
      {0x20, 6, 0x99, 0x21}, {0x20, 8, 0x99, 0x1F}, {1, 8, 0, 0},          {0, 8, 0, 0},
      {0x20, 0xA, 5, 0x25},  {0x20, 0xC, 5, 0x1B},  {5, 0xC, 5, 0},        {5, 0xC, 9, 0},
      {0x20, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " handle " + std::to_string(c.handle));
    EXPECT_EQ(dwg::resolve_handle_ref(c.handle, dwg::HandleRef{c.code, c.value}), c.expected);
  }
}

TEST(BitReaderState, EmptyBufferYieldsZeros) {
  // An empty buffer, even a null one, has no bits: the first read gives 0 and sets the error flag.
  BitReader r(nullptr, 0);
  EXPECT_EQ(r.remaining_bits(), 0u);
  EXPECT_EQ(r.read_bit(), 0);
  EXPECT_TRUE(r.has_error());
  const std::uint8_t byte = 0xFF;
  // A size of 0 hides the byte behind the pointer, so its 0xFF is never read.
  BitReader zero(&byte, 0);
  EXPECT_EQ(zero.read_rc(), 0);
  EXPECT_TRUE(zero.has_error());
  EXPECT_EQ(zero.remaining_bits(), 0u);
}

TEST(BitReaderState, SeekLimitAndAlign) {
  const std::uint8_t bytes[4] = {0xFF, 0x0F, 0xF0, 0xAA};
  BitReader r(bytes, sizeof bytes);
  // The limit ends reading at bit 20. Seeking to it is allowed, while seeking one past it fails
  // and leaves the position where it was.
  r.set_limit(20);
  EXPECT_EQ(r.limit(), 20u);
  r.seek(20);
  EXPECT_FALSE(r.has_error());
  EXPECT_EQ(r.remaining_bits(), 0u);
  r.seek(21);
  EXPECT_TRUE(r.has_error());
  EXPECT_EQ(r.position(), 20u);

  BitReader a(bytes, sizeof bytes);
  a.seek(3);
  // Aligning rounds 3 up to 8 and leaves an aligned position alone; the next byte read is then
  // bytes[1].
  a.align_to_byte();
  EXPECT_EQ(a.position(), 8u);
  a.align_to_byte();
  EXPECT_EQ(a.position(), 8u);
  EXPECT_EQ(a.read_rc(), 0x0F);

  // A limit beyond the buffer still ends reads at the buffer's end.
  BitReader wide(bytes, sizeof bytes);
  wide.set_limit(1000);
  wide.seek(32);
  EXPECT_FALSE(wide.has_error());
  EXPECT_EQ(wide.read_bit(), 0);
  EXPECT_TRUE(wide.has_error());

  // A limit below the position leaves nothing to read.
  BitReader below(bytes, sizeof bytes);
  below.seek(16);
  below.set_limit(8);
  EXPECT_EQ(below.remaining_bits(), 0u);
  EXPECT_EQ(below.read_bit(), 0);
  EXPECT_TRUE(below.has_error());
}

TEST(BitReaderState, ReadBitsAboveEightFails) {
  const std::uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  BitReader r(bytes, sizeof bytes);
  // read_bits takes at most 8 bits: asking for 9 gives 0 and sets the error.
  EXPECT_EQ(r.read_bits(9), 0);
  EXPECT_TRUE(r.has_error());
}

TEST(BitReaderState, ErrorIsStickyForEveryRead) {
  // The buffer holds data at every position, so the zeros the reads return come from the error
  // state, not from the bytes.
  std::vector<std::uint8_t> ones(64, 0x55);
  const std::function<bool(BitReader&)> reads[] = {
      [](BitReader& r) { return r.read_bit() == 0; },
      [](BitReader& r) { return r.read_bits(5) == 0; },
      [](BitReader& r) { return r.read_rc() == 0; },
      [](BitReader& r) { return r.read_rs() == 0; },
      [](BitReader& r) { return r.read_rl() == 0; },
      [](BitReader& r) { return same(r.read_rd(), 0.0); },
      [](BitReader& r) { return r.read_bs() == 0; },
      [](BitReader& r) { return r.read_bl() == 0; },
      [](BitReader& r) { return r.read_bll() == 0; },
      [](BitReader& r) { return same(r.read_bd(), 0.0); },
      [](BitReader& r) { return same(r.read_dd(4.5), 4.5); },
      [](BitReader& r) { return same(r.read_2bd(), dwg::Vec2d{}); },
      [](BitReader& r) { return same(r.read_3bd(), dwg::Vec3d{}); },
      [](BitReader& r) { return same(r.read_bt(), 0.0); },
      [](BitReader& r) { return same(r.read_be(), dwg::Vec3d{}); },
      [](BitReader& r) { return r.read_ms() == 0; },
      [](BitReader& r) { return r.read_ot() == 0; },
      [](BitReader& r) { return same(r.read_handle(), dwg::HandleRef{}); },
      [](BitReader& r) {
        const dwg::CmcColor c = r.read_cmc(dwg::DwgVersion::r2004);
        return c.color_index == 0 && c.rgb == 0 && !c.has_rgb;
      },
      [](BitReader& r) { return r.read_tv().empty(); },
      [](BitReader& r) { return r.read_tu().empty(); },
      [](BitReader& r) { return r.read_text().empty(); },
  };
  int index = 0;
  for (const auto& read : reads) {
    SCOPED_TRACE("read " + std::to_string(index++));
    BitReader r(ones.data(), ones.size());
    // Seeking far past the end sets the error and keeps position 0. Every read after that must
    // give zero, an empty text or DD's default, and leave the position at 0.
    r.seek(10000);
    ASSERT_TRUE(r.has_error());
    EXPECT_TRUE(read(r));
    EXPECT_TRUE(r.has_error());
    EXPECT_EQ(r.position(), 0u);
  }
}

TEST(BitReaderState, CopiesThreadCodePageAtConstruction) {
  // Each reader keeps the code page of its construction: the text E9 E1 reads
  // as Latin-1 or as Hebrew whatever the thread's code page is at read time.
  BitWriter w;
  // The same two bytes are read by one reader made before a code-page guard and one made inside
  // it.
  w.write_tv("\xE9\xE1");
  BitReader before(w.bytes().data(), w.bytes().size());
  std::optional<BitReader> during;
  {
    // The guard changes the thread's code page for this scope only. before is read inside it yet
    // keeps the default page, and during is read after it yet keeps the guard's page.
    dwg::CodePageGuard guard(dwg::kHebrewCodePage);
    during.emplace(w.bytes().data(), w.bytes().size());
    EXPECT_EQ(before.code_page(), dwg::kDefaultCodePage);
    EXPECT_EQ(before.read_tv(), "\xC3\xA9\xC3\xA1");
  }
  EXPECT_EQ(during->code_page(), dwg::kHebrewCodePage);
  EXPECT_EQ(during->read_tv(), "\xD7\x99\xD7\x91");
}

TEST(CmcTest, PerVersion) {
  struct Case {
    const char* name;
    dwg::DwgVersion version;
    std::function<void(BitWriter&)> write;
    dwg::CmcColor expected;
  };
  const Case cases[] = {
      {"R2000 reads only the index",
       dwg::DwgVersion::r2000,
       [](BitWriter& w) { w.write_bs(7); },
       {7, 0, false}},
      {"R2004 without names",
       dwg::DwgVersion::r2004,
       [](BitWriter& w) { w.write_cmc(3, 0, 0xC2FF8040, 0); },
       {0, 0xC2FF8040, true}},
      {"R2004 drops both names",
       dwg::DwgVersion::r2004,
       [](BitWriter& w) { w.write_cmc(3, -1, 0xC3000001, 3, "RED", "BOOK"); },
       {-1, 0xC3000001, true}},
      {"R2004 flag byte 4 or more reads no name",
       dwg::DwgVersion::r2004,
       [](BitWriter& w) { w.write_cmc(3, 5, 0, 7); },
       {5, 0, false}},
      {"R2004 BL code 3 is 256",
       dwg::DwgVersion::r2004,
       [](BitWriter& w) {
         // Written by hand: index BS 1, BL code 3 (256 from its two code bits) and a zero flag
         // byte; the read gives rgb 256 with has_rgb set.
         w.write_bs(1);
         w.write_bl_code(3, 0);
         w.write_rc(0);
       },
       {1, 256, true}},
      {"R2007 reads no name from the main data",
       dwg::DwgVersion::r2007,
       [](BitWriter& w) { w.write_cmc(4, 3, 0xC2000000, 3); },
       {3, 0xC2000000, true}},
  };
  for (const Case& c : cases) {
    for (const std::uint64_t start : kStartBits) {
      SCOPED_TRACE(std::string(c.name) + " at bit " + std::to_string(start));
      // The case written alone measures its bit length. The position check then shows that
      // everything the writer put after the flag byte, names included, is passed over even though
      // no name is returned.
      BitWriter reference;
      c.write(reference);
      const BitWriter w = fixture(start, c.write);
      BitReader r(w.bytes().data(), w.bytes().size());
      r.seek(start);
      const dwg::CmcColor color = r.read_cmc(c.version);
      EXPECT_EQ(color.color_index, c.expected.color_index);
      EXPECT_EQ(color.rgb, c.expected.rgb);
      EXPECT_EQ(color.has_rgb, c.expected.has_rgb);
      EXPECT_FALSE(r.has_error());
      EXPECT_EQ(r.position(), start + reference.bit_size());
    }
  }
}

// Random buffers and random read sequences: every read stays inside the
// buffer (the sanitizer build checks) and the position never passes the end.
TEST(BitReaderState, RandomInputStaysInBounds) {
  // A fixed seed makes every run read the same 3000 buffers.
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    // Buffers of 0 to 47 bytes, so empty buffers are among them.
    std::vector<std::uint8_t> bytes(random() % 48);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::uint64_t bits = bytes.size() * 8;
    BitReader r(bytes.data(), bytes.size());
    // Limits, string-stream arguments and seeks reach bits + 1, one past the last bit.
    if (random() % 3 == 0) r.set_limit(random() % (bits + 2));
    if (random() % 2 == 0) {
      r.locate_string_stream(static_cast<std::uint32_t>(random() % (bits + 2)));
    }
    for (int step = 0; step < 24; ++step) {
      switch (random() % 12) {
        case 0:
          // Counts up to 9 include the one that read_bits refuses.
          r.read_bits(random() % 10);
          break;
        case 1:
          r.read_bs();
          r.read_bl();
          break;
        case 2:
          r.read_bll();
          r.read_ms();
          break;
        case 3:
          r.read_bd();
          r.read_dd(2.0);
          break;
        case 4:
          r.read_be();
          r.read_bt();
          break;
        case 5:
          r.read_handle();
          r.read_ot();
          break;
        case 6:
          r.read_cmc(static_cast<dwg::DwgVersion>(random() % 8));
          break;
        case 7:
          r.read_tv();
          break;
        case 8:
          r.read_tu();
          break;
        case 9:
          r.read_text();
          break;
        case 10:
          r.seek(random() % (bits + 2));
          break;
        default:
          r.read_rd();
          r.align_to_byte();
          break;
      }
    }
    // However the reads fail, the position stays within the buffer.
    EXPECT_LE(r.position(), bits);
  }
}

}  // namespace
