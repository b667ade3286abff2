/*
 * Tests ObjectLocator, which frames one object at an offset in object data and recovers a handle's
 * object when its offset fails. write_body builds a body with BitWriter. frame() passes it and an
 * optional UMC to framed_object, and prepare() calls prepare_object with its strict options. The
 * cases cover the PreparedObject fields per version, the FramingError each failed check returns,
 * and the strict type test. They also cover the R2007 string stream, recovery from the map's
 * handle candidates, and the byte scan that follows, with its scan_count and total_scanned
 * counters and the index it keeps per buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dwg/container/object_locator.h"
#include "dwg/container/object_map.h"
#include "tests/support/bit_writer.h"
#include "tests/support/object_image.h"

namespace dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::BitWriter;

// Two type codes the strict type test accepts; kLine is the default type of every Body.
constexpr std::uint16_t kLine = 19;
constexpr std::uint16_t kLayer = 51;

// The body of an object: type, the stored main-data size when `with_size`,
// own handle, then `payload_bytes` bytes of data. The stored size is the end
// of the payload unless `stored_size` is given.
struct Body {
  std::uint16_t type = kLine;
  std::uint64_t handle = 0x2A;
  bool with_size = true;
  // Writes the type with write_ot instead of write_bs; the R2010 cases combine it with with_size
  // false.
  bool ot_type = false;
  int payload_bytes = 3;
  // When negative, the computed end of the payload is stored; any other value is written as given,
  // to make sizes that end too early or too late.
  std::int64_t stored_size = -1;
};

BitWriter write_body(const Body& fields) {
  BitWriter head;
  if (fields.ot_type) {
    head.write_ot(fields.type);
  } else {
    head.write_bs(fields.type);
  }
  BitWriter rest;
  rest.write_handle(0, fields.handle);
  for (int i = 0; i < fields.payload_bytes; ++i) rest.write_rc(0x5A);
  BitWriter body = head;
  if (fields.with_size) {
    // The stored size is the bit position, counted from the body's start, where the payload ends.
    // With the defaults, 10 bits of type, 32 of RL, 16 of handle and 24 of payload give 82.
    const std::uint64_t end = head.bit_size() + 32 + rest.bit_size();
    body.write_rl(static_cast<std::uint32_t>(fields.stored_size < 0 ? end : fields.stored_size));
  }
  body.append(rest);
  body.write_rc(0x40);  // a null handle: the handle stream
  return body;
}

Bytes frame(const BitWriter& body, const Bytes& umc = {}) {
  return testsupport::framed_object(body.bytes(), umc);
}

Bytes object_bytes(const Body& fields) {
  return frame(write_body(fields));
}

// Holds prepare_object's result next to the object it was asked to fill; on failure the object is
// left as constructed.
struct Framing {
  FramingError error = FramingError::none;
  PreparedObject object;

  bool ok() const { return error == FramingError::none; }
};

// By default both strict options are off; r2010 makes prepare_object read a UMC after the MS, as
// the R2010 frames carry one.
Framing prepare(const ObjectLocator& locator, const Bytes& data, std::uint64_t offset,
                bool r2010 = false, bool strict_stream = false, bool strict_type = false) {
  Framing result;
  result.error =
      locator.prepare_object(data.data(), data.size(), r2010, offset, result.object,
                             {.strict_handle_stream = strict_stream, .strict_type = strict_type});
  return result;
}

TEST(PrepareObject, R2000FramesSizeTypeHandleStreamAndOwnHandle) {
  const ObjectLocator locator(DwgVersion::r2000, nullptr);
  // Five filler bytes come before the object, to show that offsets count from the start of the
  // data and are returned in `offset`.
  Bytes data(5, 0xEE);
  const Bytes object = object_bytes({});
  data.insert(data.end(), object.begin(), object.end());
  const Framing f = prepare(locator, data, 5);
  ASSERT_TRUE(f.ok()) << framing_error_name(f.error);
  const PreparedObject& o = f.object;
  EXPECT_EQ(o.offset, 5u);
  EXPECT_EQ(o.ms_bytes, 2u);
  EXPECT_EQ(o.umc_bytes, 0u);
  // The MS takes two bytes, and size_bytes covers everything after it.
  EXPECT_EQ(o.size_bytes, object.size() - 2);
  EXPECT_EQ(o.size_bits, o.size_bytes * 8);
  // BS code 1 + RC, RL, handle (2 bytes), payload 3 bytes.
  EXPECT_EQ(o.handle_stream_start, 10u + 32 + 16 + 24);
  EXPECT_EQ(o.handle_stream_bits, o.size_bits - o.handle_stream_start);
  EXPECT_TRUE(o.framing_ok);
  EXPECT_EQ(o.type, kLine);
  EXPECT_EQ(o.self_handle.code, 0);
  EXPECT_EQ(o.self_handle.value, 0x2Au);
  // For R2000 no string stream is located.
  EXPECT_FALSE(o.has_string_stream);
}

TEST(ObjectType, ReadsTheTypeAfterTheSizeFieldsOnly) {
  const ObjectLocator locator(DwgVersion::r2010, nullptr);
  // An R2010 body has no RL; UMC 8 marks the body's last byte as the handle stream.
  const Bytes object =
      frame(write_body({.type = kLayer, .with_size = false, .ot_type = true}), {0x08});
  // Cut to three bytes, the MS promises more data than remains.
  Bytes cut_short = object;
  cut_short.resize(3);
  const struct {
    const char* name;
    Bytes data;
    std::uint64_t offset;
    bool r2010;
    std::int32_t type;
  } cases[] = {
      {"R2010 object", object, 0, true, kLayer},
      {"R2000 object", object_bytes({.type = kLine}), 0, false, kLine},
      {"offset at the end", object, object.size(), true, -1},
      {"size beyond the data", cut_short, 0, true, -1},
      {"unterminated handle-stream size",
       frame(write_body({.type = kLayer, .ot_type = true}), {0x80, 0x80, 0x80, 0x80}), 0, true, -1},
  };
  // object_type returns the type or -1; each -1 case fails before the type is read, at the offset,
  // the MS or the UMC.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(locator.object_type(c.data.data(), c.data.size(), c.r2010, c.offset), c.type);
  }
}

TEST(PrepareObject, R14ReadsTheOwnHandleRightAfterTheType) {
  // Graphic or not, an R14 object stores no main-data size after its type.
  for (const std::uint16_t type : {kLine, kLayer}) {
    const ObjectLocator locator(DwgVersion::r14, nullptr);
    const Bytes data = object_bytes({.type = type, .handle = 0x1F, .with_size = false});
    const Framing f = prepare(locator, data, 0);
    ASSERT_TRUE(f.ok()) << framing_error_name(f.error);
    EXPECT_EQ(f.object.type, type);
    EXPECT_EQ(f.object.self_handle.value, 0x1Fu);
    EXPECT_TRUE(f.object.framing_ok);
    // With no stored size, the main data runs to the object's end, so the handle stream is empty
    // and framing still counts as ok.
    EXPECT_EQ(f.object.handle_stream_start, f.object.size_bits);
    EXPECT_EQ(f.object.handle_stream_bits, 0u);
  }
}

TEST(PrepareObject, BadStoredSizeFallsBackToTheObjectEnd) {
  const ObjectLocator locator(DwgVersion::r2000, nullptr);
  for (const std::int64_t stored : {std::int64_t{0}, std::int64_t{42}, std::int64_t{100000}}) {
    // 0, at the RL's own end (10 + 32 bits), and beyond the object.
    const Framing f = prepare(locator, object_bytes({.stored_size = stored}), 0);
    ASSERT_TRUE(f.ok()) << stored << " " << framing_error_name(f.error);
    // A stored size that cannot end the main data still frames the object. framing_ok is cleared
    // and the handle stream is treated as empty at the object's end.
    EXPECT_FALSE(f.object.framing_ok) << stored;
    EXPECT_EQ(f.object.handle_stream_start, f.object.size_bits) << stored;
    EXPECT_EQ(f.object.handle_stream_bits, 0u);
  }
}

// Every failed check has its own code and name, and leaves `out` as it was.
TEST(PrepareObject, FailuresNameTheFailedCheck) {
  const Bytes good = object_bytes({});
  Bytes long_ms = good;
  long_ms[0] = 0x7F;  // MS value far beyond the data
  long_ms[1] = 0x7F;
  Bytes zero_ms = good;
  zero_ms[0] = zero_ms[1] = 0;
  Bytes cut = good;
  cut.resize(cut.size() - 1);  // the body ends one byte early
  BitWriter short_body;
  short_body.write_bs(kLine);
  short_body.write_rc(0);  // too short for the RL
  // The stored size ends the main data 8 bits after the RL: room for the
  // handle's first byte only.
  const Bytes cramped_handle = object_bytes({.handle = 0x2A, .stored_size = 10 + 32 + 8});

  const BitWriter r2010_body = write_body({.with_size = false, .ot_type = true});
  // The body's length in bits, so that a UMC can be set relative to it.
  const auto r2010_bits = static_cast<std::uint8_t>(r2010_body.bytes().size() * 8);
  BitWriter ms;
  ms.write_ms(1);
  Bytes only_ms = ms.bytes();
  only_ms.push_back(0x80);  // a UMC that continues past the data

  using enum FramingError;
  // Each case hits one check: an offset past the data; an MS that is zero, too large or starts at
  // the last byte; a body shorter than its MS; a type with no room for the RL; type 54 under
  // strict_type only; a stored size with 8 bits for a 16-bit handle; a five-byte UMC or one
  // running off the data; a handle stream larger than the object under strict_stream; or a UMC
  // leaving 4 bits of main data.
  const struct {
    const char* what;
    DwgVersion version;
    Bytes data;  // empty: no data at all
    std::uint64_t offset;
    bool strict_stream;
    bool strict_type;
    FramingError error;
    const char* name;
  } cases[] = {
      {"no data", DwgVersion::r2000, Bytes{}, 0, false, false, offset_out_of_range,
       "offset_out_of_range"},
      {"offset at the end", DwgVersion::r2000, good, good.size(), true, true, offset_out_of_range,
       "offset_out_of_range"},
      {"offset far beyond", DwgVersion::r2000, good, ~std::uint64_t{0}, true, true,
       offset_out_of_range, "offset_out_of_range"},
      {"last byte", DwgVersion::r2000, good, good.size() - 1, true, true, invalid_entity_size,
       "invalid_entity_size"},
      {"size beyond data", DwgVersion::r2000, long_ms, 0, true, true, invalid_entity_size,
       "invalid_entity_size"},
      {"size 0", DwgVersion::r2000, zero_ms, 0, true, true, invalid_entity_size,
       "invalid_entity_size"},
      {"body cut short", DwgVersion::r2000, cut, 0, true, true, entity_data_out_of_range,
       "entity_data_out_of_range"},
      {"too short for the RL", DwgVersion::r2000, frame(short_body), 0, true, true,
       object_type_read_failed, "object_type_read_failed"},
      {"type not known", DwgVersion::r2000, object_bytes({.type = 54}), 0, false, true,
       unknown_object_type, "unknown_object_type"},
      {"own handle cut by the stored size", DwgVersion::r2000, cramped_handle, 0, false, false,
       self_handle_read_failed, "self_handle_read_failed"},
      {"UMC of five bytes", DwgVersion::r2010, frame(r2010_body, {0x81, 0x81, 0x81, 0x81, 0x01}), 0,
       false, false, invalid_umc, "invalid_umc"},
      {"UMC past the data", DwgVersion::r2010, only_ms, 0, false, false, invalid_umc,
       "invalid_umc"},
      // Two-byte UMC of 0x80 + 0x100 bits: above the object's size.
      {"handle stream above the object", DwgVersion::r2010, frame(r2010_body, {0x80, 0x03}), 0,
       true, false, invalid_handle_stream_size, "invalid_handle_stream_size"},
      {"main data below 8 bits", DwgVersion::r2010,
       frame(r2010_body, {static_cast<std::uint8_t>(r2010_bits - 4)}), 0, false, false,
       empty_main_data, "empty_main_data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ObjectLocator locator(c.version, nullptr);
    PreparedObject out;
    out.type = 999;  // must stay as it was
    // Empty data is passed as a null pointer with size 0, and it must give offset_out_of_range.
    const std::uint8_t* data = c.data.empty() ? nullptr : c.data.data();
    const FramingError error = locator.prepare_object(
        data, c.data.size(), c.version >= DwgVersion::r2010, c.offset, out,
        {.strict_handle_stream = c.strict_stream, .strict_type = c.strict_type});
    EXPECT_EQ(error, c.error) << framing_error_name(error);
    EXPECT_STREQ(framing_error_name(error), c.name);
    EXPECT_EQ(out.type, 999);
  }
  // A result of none has an empty name.
  EXPECT_STREQ(framing_error_name(none), "");
}

TEST(PrepareObject, R2010HandleStreamSize) {
  const ObjectLocator locator(DwgVersion::r2010, nullptr);
  const BitWriter body = write_body({.with_size = false, .ot_type = true});
  const std::uint64_t bits = body.bytes().size() * 8;

  // UMC 8 makes the final byte, the 0x40 written after the payload, the handle stream. Its start
  // is counted from the body's start, after the MS and UMC.
  Framing f = prepare(locator, frame(body, {8}), 0, true, true);
  ASSERT_TRUE(f.ok()) << framing_error_name(f.error);
  EXPECT_EQ(f.object.umc_bytes, 1u);
  EXPECT_EQ(f.object.handle_stream_start, bits - 8);
  EXPECT_EQ(f.object.handle_stream_bits, 8u);
  EXPECT_TRUE(f.object.framing_ok);
  EXPECT_EQ(f.object.self_handle.value, 0x2Au);

  // Two-byte UMC of 0x80 + 0x100 bits: above the object's size.
  const Bytes too_large = frame(body, {0x80, 0x03});
  // Without strict_stream, the oversized UMC is accepted: framing_ok is cleared, the handle stream
  // falls back to the object's end, and both UMC bytes are still counted.
  f = prepare(locator, too_large, 0, true, false);
  ASSERT_TRUE(f.ok()) << framing_error_name(f.error);
  EXPECT_FALSE(f.object.framing_ok);
  EXPECT_EQ(f.object.handle_stream_start, bits);
  EXPECT_EQ(f.object.umc_bytes, 2u);
}

TEST(PrepareObject, StrictTypeAcceptsKnownTypesAndDeclaredClasses) {
  DwgSections sections;
  // A class number declared in the sections passes the strict test; the same number fails for a
  // locator built without sections.
  sections.classes_by_number[500] = DwgClass{"ACAD_PROXY", false};
  const ObjectLocator locator(DwgVersion::r2000, &sections);
  const ObjectLocator without_classes(DwgVersion::r2000, nullptr);
  const struct {
    std::uint16_t type;
    bool accepted;
  } cases[] = {{kLine, true}, {kLayer, true}, {2, true},   {4, true},   {9, false},
               {42, true},    {66, true},     {67, true},  {82, true},  {37, true},
               {63, false},   {80, true},     {83, false}, {500, true}, {501, false}};
  for (const auto& c : cases) {
    const Bytes data = object_bytes({.type = c.type});
    const Framing strict = prepare(locator, data, 0, false, false, true);
    EXPECT_EQ(strict.error, c.accepted ? FramingError::none : FramingError::unknown_object_type)
        << c.type;
    // Without strict_type, each of these types frames, known or not.
    EXPECT_TRUE(prepare(locator, data, 0).ok()) << c.type << " without the strict test";
  }
  EXPECT_FALSE(prepare(without_classes, object_bytes({.type = 500}), 0, false, false, true).ok());
}

TEST(PrepareObject, R2007LocatesTheStringStream) {
  // Main data: type, RL, handle, 6 bytes of strings, then the stream size
  // (16 bits) and the presence bit just before the handle stream.
  BitWriter main;
  main.write_bs(kLayer);
  // The main data ends at 123 bits: 10 of type, 32 of RL, 16 of handle, 48 of strings, 16 of
  // stream size and 1 presence bit.
  const std::uint64_t end = 10 + 32 + 16 + 48 + 16 + 1;
  main.write_rl(static_cast<std::uint32_t>(end));
  main.write_handle(0, 0x2A);
  for (int i = 0; i < 6; ++i) main.write_rc(0x11);
  main.write_rs(48);
  main.write_bit(true);
  main.write_rc(0x40);
  const ObjectLocator locator(DwgVersion::r2007, nullptr);
  const Framing f = prepare(locator, frame(main), 0);
  ASSERT_TRUE(f.ok()) << framing_error_name(f.error);
  EXPECT_EQ(f.object.handle_stream_start, end);
  EXPECT_TRUE(f.object.has_string_stream);
  // The stream size is counted back from the 17 bits of size field and flag: 123 − 17 − 48 = 58,
  // which is where the strings start, right after the handle.
  EXPECT_EQ(f.object.string_stream_pos, end - 17 - 48);
}

// Object data holding the given objects back to back; returns their offsets.
std::vector<std::uint64_t> place(Bytes& data, const std::vector<Bytes>& objects) {
  std::vector<std::uint64_t> offsets;
  for (const Bytes& object : objects) {
    offsets.push_back(data.size());
    data.insert(data.end(), object.begin(), object.end());
  }
  return offsets;
}

// Candidates that list `offsets` for `handle`, in order.
HandleCandidates candidates_of(std::uint64_t handle, const std::vector<std::uint64_t>& offsets) {
  std::vector<MapCandidate> pairs;
  for (const std::uint64_t offset : offsets) {
    // The same offset fills both offset fields of each candidate.
    pairs.push_back({handle, static_cast<std::int64_t>(offset), static_cast<std::int64_t>(offset)});
  }
  return HandleCandidates(std::move(pairs), 0, false);
}

TEST(RecoverFromCandidates, TakesTheOneCandidateThatFramesTheHandle) {
  Bytes data;
  const auto at = place(data, {object_bytes({.handle = 7}), object_bytes({.handle = 8})});
  DwgSections sections;
  // Of the four candidates, only at[1] frames an object with handle 8: at[0] holds handle 7, 3
  // falls inside that object, and 9999 lies past the data.
  sections.handle_candidates = candidates_of(8, {at[0], 3, at[1], 9999});
  ObjectLocator locator(DwgVersion::r2000, &sections);
  PreparedObject out;
  ASSERT_TRUE(locator.recover_from_candidates(8, at[0], data.data(), data.size(), false, out));
  EXPECT_EQ(out.offset, at[1]);
  EXPECT_EQ(out.self_handle.value, 8u);
  // The failed offset itself is never taken.
  EXPECT_FALSE(locator.recover_from_candidates(8, at[1], data.data(), data.size(), false, out));
  // Handle 5 has no candidates at all.
  EXPECT_FALSE(locator.recover_from_candidates(5, at[0], data.data(), data.size(), false, out));
}

TEST(RecoverFromCandidates, CollectsTheMapsCandidatesOnFirstUse) {
  Bytes data;
  const auto at = place(data, {object_bytes({.handle = 7}), object_bytes({.handle = 8})});
  ASSERT_LT(at[1], 64u);  // one byte of signed modular char
  DwgSections sections;
  sections.object_data = data;
  // One section: size word, the pair (handle 8, offset at[1]), check bytes; then the end.
  sections.object_map = {0x00, 0x04, 0x08, static_cast<std::uint8_t>(at[1]), 0xAA, 0xBB, 0, 0};
  ASSERT_TRUE(parse_object_map(DwgVersion::r2000, sections).ok());
  EXPECT_FALSE(sections.handle_candidates) << "nothing collected before recovery";
  const ObjectLocator locator(DwgVersion::r2000, &sections);
  PreparedObject out;
  // Recovery collects the parsed map's candidates into sections.handle_candidates, through the
  // locator's pointer, and then tries them.
  ASSERT_TRUE(locator.recover_from_candidates(8, at[0], data.data(), data.size(), false, out));
  EXPECT_EQ(out.offset, at[1]);
  EXPECT_EQ(sections.handle_candidates->of(8), std::vector<std::uint64_t>{at[1]});
}

TEST(RecoverFromCandidates, TwoMatchesAreAmbiguous) {
  Bytes data;
  const auto at = place(data, {object_bytes({.handle = 8}), object_bytes({.handle = 8})});
  DwgSections sections;
  sections.handle_candidates = candidates_of(8, {at[0], at[1]});
  const ObjectLocator locator(DwgVersion::r2000, &sections);
  PreparedObject out;
  // Offset 1 failed, so both copies are tried; both frame handle 8, so there is no single answer.
  EXPECT_FALSE(locator.recover_from_candidates(8, 1, data.data(), data.size(), false, out));
  // When at[0] is the failed offset, only one candidate is left.
  EXPECT_TRUE(locator.recover_from_candidates(8, at[0], data.data(), data.size(), false, out));
}

TEST(RecoverFromCandidates, OwnHandleMustBeAbsolute) {
  // Relative references with a zero offset resolve to whatever handle is
  // wanted; an object's own handle is never stored that way.
  for (const std::uint8_t code : {std::uint8_t{0xA}, std::uint8_t{0xC}}) {
    BitWriter body;
    body.write_bs(kLine);
    // Ends the main data right after a one-byte handle.
    body.write_rl(10 + 32 + 8);
    body.write_handle(code, 0);
    body.write_rc(0x40);
    const Bytes data = frame(body);
    DwgSections sections;
    sections.handle_candidates = candidates_of(8, {0});
    ObjectLocator locator(DwgVersion::r2000, &sections);
    PreparedObject out;
    // Both the candidate path and full recovery reject a relative own handle, even at the listed
    // offset 0.
    EXPECT_FALSE(locator.recover_from_candidates(8, 99, data.data(), data.size(), false, out))
        << int{code};
    EXPECT_FALSE(locator.recover_object_offset(8, 99, data.data(), data.size(), false, out))
        << int{code};
  }
}

TEST(RecoverFromCandidates, AcceptsAnObjectWhoseStoredSizeIsBad) {
  const Bytes data = object_bytes({.handle = 8, .stored_size = 0});
  DwgSections sections;
  sections.handle_candidates = candidates_of(8, {0});
  ObjectLocator locator(DwgVersion::r2000, &sections);
  PreparedObject out;
  // A candidate is accepted even with a bad stored size, unlike in the byte scan; framing_ok
  // records the problem.
  ASSERT_TRUE(locator.recover_from_candidates(8, 99, data.data(), data.size(), false, out));
  EXPECT_FALSE(out.framing_ok);
}

// Byte scans for handle 0x77, alone or after `earlier_scans` scans for a
// handle that is not there. Each case starts a new locator; every position
// of the regions is framed once, however many scans the loop asks for.
TEST(ByteScan, FindsTheOneObjectFramingEachPositionOnce) {
  const Bytes wanted = object_bytes({.handle = 0x77});
  const Bytes filler(40, 0xEE);
  Bytes plain;
  // at is 40, since the wanted object follows one 40-byte filler.
  const std::uint64_t at = place(plain, {filler, wanted, filler})[1];
  Bytes bad_size;
  place(bad_size, {filler, object_bytes({.handle = 0x77, .stored_size = 0})});
  Bytes two_copies;
  place(two_copies, {filler, wanted, filler, wanted});
  const std::uint64_t size = plain.size();
  constexpr std::uint64_t kNone = ~std::uint64_t{0};

  struct Setup {
    std::vector<DataRegion> regions = {};        // none: the whole data
    std::vector<std::uint64_t> candidates = {};  // of handle 0x77
    bool without_sections = false;
    // Number of failed scans for handle 0x55 made before the one for 0x77.
    int earlier_scans = 0;
    bool reset = false;  // reset_counters() before the scan
  };
  struct Outcome {
    std::uint64_t found_at;  // kNone: not recovered
    std::uint64_t scans;
    std::uint64_t scanned;
  };
  // Regions are a start and a length, and scanned counts bytes read into the index. {0, at} and
  // {at + 1, 10} cover at + 10 bytes and miss the object's first byte. {30, kNone} is clamped to
  // the end, and {kNone - 4, 100} lies wholly past it, which leaves size − 30.
  const struct {
    const char* what;
    const Bytes& data;
    Setup setup;
    Outcome outcome;
  } cases[] = {
      {"no candidate frames", plain, {}, {at, 1, size}},
      {"only a valid stored size matches", bad_size, {}, {kNone, 1, bad_size.size()}},
      {"candidates come first", plain, {.candidates = {at}}, {at, 0, 0}},
      {"no sections", plain, {.without_sections = true}, {kNone, 0, 0}},
      {"two copies are ambiguous", two_copies, {}, {kNone, 1, two_copies.size()}},
      {"overlapping regions are framed once",
       plain,
       {.regions = {{at, 20}, {0, size}, {10, 30}}},
       {at, 1, size}},
      {"regions are clamped to the data",
       plain,
       {.regions = {{30, kNone}, {kNone - 4, 100}}},
       {at, 1, size - 30}},
      {"an object outside the regions is not found",
       plain,
       {.regions = {{0, at}, {at + 1, 10}}},
       {kNone, 1, at + 10}},
      {"later scans look the index up", plain, {.earlier_scans = 500}, {at, 501, size}},
      {"a reset keeps the index", plain, {.earlier_scans = 1, .reset = true}, {at, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DwgSections sections;
    sections.data_regions = c.setup.regions;
    // When the candidates for 0x77 frame, the search ends before any scan, giving 0 scans and 0
    // bytes.
    if (!c.setup.candidates.empty())
      sections.handle_candidates = candidates_of(0x77, c.setup.candidates);
    // With a null sections pointer no recovery happens and no scan is counted.
    ObjectLocator locator(DwgVersion::r2000, c.setup.without_sections ? nullptr : &sections);
    PreparedObject out;
    const auto recover = [&](std::uint64_t handle) {
      // 3 is the failed offset in every case; it falls inside the first filler.
      return locator.recover_object_offset(handle, 3, c.data.data(), c.data.size(), false, out);
    };
    // Each failed lookup for 0x55 adds to scan_count, but only the first reads the data: 500 of
    // them plus the 0x77 lookup give 501 scans and size bytes.
    for (int i = 0; i < c.setup.earlier_scans; ++i) ASSERT_FALSE(recover(0x55)) << i;
    // reset_counters zeroes both counters but keeps the index, so the 0x77 lookup afterwards
    // counts one scan and no bytes.
    if (c.setup.reset) locator.reset_counters();
    const bool found = recover(0x77);
    EXPECT_EQ(found, c.outcome.found_at != kNone);
    if (found) {
      EXPECT_EQ(out.offset, c.outcome.found_at);
      EXPECT_EQ(out.self_handle.value, 0x77u);
    }
    EXPECT_EQ(locator.scan_count, c.outcome.scans);
    EXPECT_EQ(locator.total_scanned, c.outcome.scanned);
  }
}

// Sound object data frames at one position in twenty at most; data where
// more than one in four frames is given up on, however unique the wanted
// handle is there.
TEST(ByteScan, DataWhereMostPositionsFrameIsNoDrawing) {
  // with_size is false because an R14 object stores no main-data size.
  const Bytes wanted = object_bytes({.handle = 0x77, .with_size = false});
  Bytes sparse(400, 0xEE);
  Bytes dense;
  // Two hundred copies of a two-byte pattern that frames at most positions.
  for (int i = 0; i < 200; ++i) dense.insert(dense.end(), {0x04, 0x00});
  for (Bytes* data : {&sparse, &dense}) data->insert(data->end(), wanted.begin(), wanted.end());
  DwgSections sections;
  PreparedObject out;
  ObjectLocator sparse_locator(DwgVersion::r14, &sections);
  EXPECT_TRUE(
      sparse_locator.recover_object_offset(0x77, 3, sparse.data(), sparse.size(), false, out));
  // 400 filler bytes come before the object.
  EXPECT_EQ(out.offset, 400u);
  ObjectLocator dense_locator(DwgVersion::r14, &sections);
  EXPECT_FALSE(
      dense_locator.recover_object_offset(0x77, 3, dense.data(), dense.size(), false, out));
  // The dense scan gives up before reading all of the data.
  EXPECT_LT(dense_locator.total_scanned, dense.size());
}

// The index belongs to the data it was built from: other data is scanned anew.
TEST(ByteScan, OtherDataIsScannedAgain) {
  const Bytes filler(40, 0xEE);
  Bytes first;
  place(first, {object_bytes({.handle = 0x77})});
  Bytes second;
  // at is 40, behind the filler.
  const std::uint64_t at = place(second, {filler, object_bytes({.handle = 0x78})})[1];
  DwgSections sections;
  ObjectLocator locator(DwgVersion::r2000, &sections);
  PreparedObject out;
  // This lookup builds the index for `first`.
  ASSERT_TRUE(locator.recover_object_offset(0x77, 3, first.data(), first.size(), false, out));
  // The other buffer is scanned anew, and it holds no 0x77.
  EXPECT_FALSE(locator.recover_object_offset(0x77, 3, second.data(), second.size(), false, out));
  ASSERT_TRUE(locator.recover_object_offset(0x78, 3, second.data(), second.size(), false, out));
  EXPECT_EQ(out.offset, at);
  // Each buffer is read once; the 0x78 lookup uses the index built for `second`.
  EXPECT_EQ(locator.total_scanned, first.size() + second.size());
}

}  // namespace
}  // namespace dwg
