/*
 * Checks the exact bytes that BitWriter produces for bits, raw and bit shorts, modular values and
 * handles, by running each case's write function on a fresh writer and comparing the whole buffer.
 */
#include "tests/support/bit_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using testsupport::BitWriter;

// Byte forms that fixtures elsewhere rely on, written out by hand.
TEST(BitWriterTest, ByteForms) {
  struct Case {
    const char* name;
    std::function<void(BitWriter&)> write;
    std::vector<std::uint8_t> bytes;
  };
  // Worked cases: the bit 1 and then 011 fill the top four bits, 1011 0000, giving 0xB0. For the
  // modular char, the low seven bits of 0x1234 are 0x34, and with the continuation bit set they
  // give 0xB4; the rest, 0x1234 >> 7, is 0x24.
  const Case cases[] = {
      {"bits most significant first",
       [](BitWriter& w) {
         w.write_bit(true);
         w.write_bits(0b011, 3);
       },
       {0xB0}},
      {"RS low byte first", [](BitWriter& w) { w.write_rs(0x1234); }, {0x34, 0x12}},
      {"BS code 1 across bytes", [](BitWriter& w) { w.write_bs(0xFF); }, {0x7F, 0xC0}},
      {"MS two words", [](BitWriter& w) { w.write_ms(0x8080); }, {0x80, 0x80, 0x01, 0x00}},
      {"handle", [](BitWriter& w) { w.write_handle(5, 0x1A2B); }, {0x52, 0x1A, 0x2B}},
      {"modular char", [](BitWriter& w) { w.write_modular_char(0x1234); }, {0xB4, 0x24}},
      {"modular char 0", [](BitWriter& w) { w.write_modular_char(0); }, {0x00}},
      {"signed modular char -5", [](BitWriter& w) { w.write_signed_modular_char(-5); }, {0x45}},
      {"signed modular char 200",
       [](BitWriter& w) { w.write_signed_modular_char(200); },
       {0xC8, 0x01}},
      {"signed modular char -200",
       [](BitWriter& w) { w.write_signed_modular_char(-200); },
       {0xC8, 0x41}},
  };
  for (const Case& c : cases) {
    BitWriter w;
    c.write(w);
    EXPECT_EQ(w.bytes(), c.bytes) << c.name;
  }
}

}  // namespace
