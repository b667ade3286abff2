/*
 * Decodes a DWG classes section into sections.classes_by_number, mapping class numbers from 500 up
 * to a DXF name and an entity flag. parse_classes sends R14 to a sentinel-checked layout and later
 * versions to one whose header fields follow VersionFeatures. From R2007 the names sit in a
 * separate string stream. The records are read in full when the BitReader can locate that stream;
 * otherwise the stream's start is searched for and names alone are read in threes.
 * StringStreamCursor serves that search and fallback, reading at any bit position through a fresh
 * BitReader per call with a sticky error.
 */
#include "dwg/container/classes_section.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/code_page.h"
#include "dwg/bits/debug_log.h"
#include "dwg/bits/version_features.h"

namespace dwg {

namespace {

// R14 checks only the first two of these bytes, while R2000 and later compare all four; in both
// cases 16 bytes are skipped.
constexpr std::uint8_t kSentinel[4] = {0x8D, 0xA1, 0xC4, 0xB8};
constexpr std::size_t kSentinelSize = 16;
// Classes below 500 are not stored; the triples fallback stops at 4096, so an endless run of
// non-empty names cannot grow the map without bound.
constexpr std::int32_t kFirstClassNumber = 500;
constexpr std::int32_t kClassNumberEnd = 4096;
// The size-word search covers only the last 512 bits of the data, and the linear fallback scans no
// further than bit 32768.
constexpr std::uint64_t kEndSearchWindow = 512;
constexpr std::uint64_t kLinearSearchEnd = 32768;

using ClassMap = std::unordered_map<std::int32_t, DwgClass>;

struct ClassRecord {
  std::uint16_t number = 0;
  std::string dxf_name;
  std::uint16_t item_class_id = 0;
};

// One class record of the main stream; R2007+ names come from the reader's
// string stream.
ClassRecord read_class_record(BitReader& reader, const VersionFeatures& version) {
  const bool utf16 = version.from_r2007;
  const auto text = [&] { return utf16 ? reader.read_tu() : reader.read_tv(); };
  ClassRecord record;
  record.number = reader.read_bs();
  reader.read_bs();  // proxy flags
  text();            // application name
  text();            // program class name
  record.dxf_name = text();
  reader.read_b();  // was a zombie
  record.item_class_id = reader.read_bs();
  if (version.from_r2004) {
    // Both versions are BL: a value of 256 or more read as BS would put
    // every later record out of step.
    reader.read_bl();  // instance count
    reader.read_bl();  // format version
    reader.read_bl();  // maintenance version
    // These two BL fields are read only to keep the reader in step for the next record.
    reader.read_bl();
    reader.read_bl();
  }
  return record;
}

void store(ClassMap& classes, const ClassRecord& record) {
  // Numbers below 500 and unnamed records are dropped; a repeated number keeps the last record
  // read.
  if (record.number < kFirstClassNumber || record.dxf_name.empty()) return;
  classes[record.number] = DwgClass{record.dxf_name, record.item_class_id == kEntityClassId};
}

// Records up to the reader's limit; one that does not fit ends the loop.
void read_records_to_limit(BitReader& reader, const VersionFeatures& version, std::uint64_t end,
                           ClassMap& classes) {
  while (!reader.has_error() && reader.position() < end) {
    const ClassRecord record = read_class_record(reader, version);
    // A record cut short by the limit or the data is dropped rather than stored with partial
    // fields.
    if (reader.has_error()) break;
    store(classes, record);
  }
}

DwgStatus parse_r14(const ByteVector& bytes, DwgSections& sections) {
  // Sizes of 21 bytes or less are rejected, which also keeps bytes.size() - 22 below from
  // wrapping.
  if (bytes.size() <= 21 || bytes[0] != kSentinel[0] || bytes[1] != kSentinel[1]) {
    return make_status(kStatusInvalidStructure, "R14 classes section missing sentinel");
  }
  const std::uint64_t rest = bytes.size() - kSentinelSize;
  BitReader reader(bytes.data() + kSentinelSize, rest);
  const std::uint64_t length = reader.read_rl();
  // The limit counts bits from the reader's start: the 32 bits of the length word plus the length
  // in bytes. E.g. length 100 gives end 832, which needs at least 104 bytes after the sentinel.
  if (length > bytes.size() - 22 || length * 8 + 32 > rest * 8) {
    return make_status(kStatusInvalidStructure, "R14 classes section size invalid");
  }
  const std::uint64_t end = length * 8 + 32;
  reader.set_limit(end);
  read_records_to_limit(reader, VersionFeatures(DwgVersion::r14), end, sections.classes_by_number);
  // Records that fail to read leave the map partly filled, yet the status is still success.
  return {};
}

// The R2007+ records in full: the main stream up to the string stream,
// which holds the names and ends at `end_bit`. False, recording nothing,
// unless every record up to the string stream reads.
bool read_r2007_records(const std::uint8_t* data, std::uint64_t size, std::uint64_t header_end,
                        std::uint64_t end_bit, DwgSections& sections) {
  BitReader reader(data, size);
  // The bound to 32 bits matches the uint32 that locate_string_stream takes.
  if (end_bit > size * 8 || end_bit > 0xFFFFFFFFu) return false;
  reader.locate_string_stream(static_cast<std::uint32_t>(end_bit));
  if (!reader.has_string_stream()) return false;
  const std::uint64_t strings = reader.string_bit_pos();
  // A string stream starting at or before the header's end leaves no room for records.
  if (strings <= header_end) return false;
  reader.seek(header_end);
  reader.set_limit(strings);
  ClassMap found;
  read_records_to_limit(reader, VersionFeatures(DwgVersion::r2007), strings, found);
  // On any error, or when nothing is found, sections stay untouched so the caller's fallbacks
  // start from the existing map.
  if (reader.has_error() || found.empty()) return false;
  sections.classes_by_number = std::move(found);
  return true;
}

// Bit position at which two non-empty strings read, from `main_bits` on in
// byte steps; 0 when there is none.
std::uint64_t find_strings_after_main(const std::uint8_t* data, std::uint64_t size,
                                      std::uint64_t main_bits) {
  // Tries 16 byte-spaced starts from main_bits, since p steps by 8 over 128 bits.
  for (std::uint64_t p = main_bits; p < main_bits + 128 && p < size * 8; p += 8) {
    StringStreamCursor cursor{data, size, p, false};
    const std::string first = cursor.read_utf16();
    const std::string second = cursor.read_utf16();
    if (!cursor.error && !first.empty() && !second.empty()) return p;
  }
  return 0;
}

// Names only, numbered in order from 500: the layout the string stream alone
// allows when the main records cannot be read.
void read_string_triples(const std::uint8_t* data, std::uint64_t size, std::uint64_t start,
                         DwgSections& sections) {
  StringStreamCursor cursor{data, size, start, false};
  // Each class takes three strings, the third being the DXF name. Stopping at the first error or
  // empty name keeps the numbers consecutive from 500. With no item class id read, every class
  // here is marked as not an entity.
  for (std::int32_t number = kFirstClassNumber; number < kClassNumberEnd; ++number) {
    cursor.read_utf16();
    cursor.read_utf16();
    const std::string dxf_name = cursor.read_utf16();
    if (cursor.error || dxf_name.empty()) break;
    sections.classes_by_number[number] = DwgClass{dxf_name, false};
  }
}

void parse_r2000_and_later(const VersionFeatures& version, const ByteVector& bytes,
                           DwgSections& sections) {
  // A section without the four sentinel bytes is read from its first byte; with them, the first 16
  // bytes are skipped.
  const bool sentinel = bytes.size() >= kSentinelSize &&
                        std::equal(std::begin(kSentinel), std::end(kSentinel), bytes.begin());
  const std::uint8_t* data = bytes.data() + (sentinel ? kSentinelSize : 0);
  const std::uint64_t size = bytes.size() - (sentinel ? kSentinelSize : 0);
  BitReader reader(data, size);
  reader.set_r2007_text(version.from_r2007);
  const std::uint64_t length = reader.read_rl();
  // The main data's bit count, counted from the word that holds it.
  std::uint64_t main_bits = 0;
  std::uint64_t main_bits_base = 0;
  // The high word is read and discarded; only the low length word bounds the records before R2007.
  if (version.section_size_high_word) reader.read_rl();
  if (version.from_r2007) {
    // main_bits counts from the position of its own word, so the string stream ends at
    // main_bits_base + main_bits.
    main_bits_base = reader.position();
    main_bits = reader.read_rl();
  }
  if (version.from_r2004) {
    reader.read_bs();  // highest class number
    reader.read_rc();
    reader.read_rc();
    reader.read_b();
  }
  // A header cut short leaves classes_by_number as it was.
  if (reader.has_error()) return;

  if (!version.from_r2007) {
    // Clamped to the data, so a length larger than the section cannot push the limit past it.
    const std::uint64_t end = std::min(length * 8 + 32, size * 8);
    reader.set_limit(end);
    read_records_to_limit(reader, version, end, sections.classes_by_number);
    return;
  }
  const std::uint64_t header_end = reader.position();
  // A zero or oversized main_bits gives no usable string stream end, so none of the fallbacks run
  // either.
  if (main_bits == 0 || main_bits > size * 8) return;
  if (read_r2007_records(data, size, header_end, main_bits_base + main_bits, sections)) return;
  // Fallback order: first the size-word search, then strings just after the main data; with
  // neither found, no classes are added.
  std::uint64_t start = find_class_string_stream(data, size, header_end, main_bits, sentinel);
  if (start == 0) start = find_strings_after_main(data, size, main_bits);
  if (start != 0) read_string_triples(data, size, start, sections);
}

// A bit reader over the cursor's bytes at its position.
BitReader reader_at(const StringStreamCursor& cursor) {
  // Each read builds a fresh reader over the whole data and seeks, so the cursor keeps only a bit
  // position between reads.
  BitReader reader(cursor.data, cursor.size);
  reader.seek(cursor.bit_pos);
  return reader;
}

// The length of the string at the reader; 0 with `error` set for one that
// cannot fit, which ends in an error however far it is read.
std::uint32_t string_length(BitReader& reader, bool& error) {
  const std::uint32_t length = reader.read_bs();
  // Each unit takes 16 bits; e.g. length 10 needs 160 remaining bits. A length of 0 skips the
  // checks and reads as an empty string.
  if (!reader.has_error() && length != 0 &&
      (length > kMaxStringLength || reader.remaining_bits() < std::uint64_t{length} * 16)) {
    error = true;
    return 0;
  }
  return length;
}

// Takes the reader's position back, or its error.
void follow(StringStreamCursor& cursor, const BitReader& reader) {
  // On error the position stays put; since error is sticky, every later read returns empty, zero
  // or false.
  if (reader.has_error()) {
    cursor.error = true;
  } else {
    cursor.bit_pos = reader.position();
  }
}

}  // namespace

std::uint8_t StringStreamCursor::read_rc() {
  if (error) return 0;
  BitReader reader = reader_at(*this);
  const std::uint8_t value = reader.read_rc();
  follow(*this, reader);
  return value;
}

std::string StringStreamCursor::read_utf16() {
  if (error) return {};
  BitReader reader = reader_at(*this);
  const std::uint32_t length = string_length(reader, error);
  if (error) return {};
  std::string out;
  // units_read counts each unit as read, including those of a string later discarded because of an
  // error.
  for (std::uint32_t i = 0; i < length && !reader.has_error(); ++i) {
    append_utf8(out, reader.read_rs());
    ++units_read;
  }
  follow(*this, reader);
  return error ? std::string{} : out;
}

bool StringStreamCursor::skip_utf16_starting_with(std::string_view prefix) {
  if (error) return false;
  BitReader reader = reader_at(*this);
  const std::uint32_t length = string_length(reader, error);
  // An empty prefix accepts any non-empty string, which is how looks_like_class_record checks the
  // third string.
  if (error || reader.has_error() || length == 0 || length < prefix.size()) return false;
  for (const char expected : prefix) {
    ++units_read;
    // A mismatch returns without follow, leaving bit_pos where it was, though units_read still
    // counts the compared units.
    if (reader.read_rs() != static_cast<unsigned char>(expected)) return false;
  }
  // Skips the string's remaining units; e.g. length 12 with prefix "AcDb" skips 8 units, or 128
  // bits. A seek past the data surfaces as the error taken by follow.
  reader.seek(reader.position() + std::uint64_t{length - prefix.size()} * 16);
  follow(*this, reader);
  return true;
}

bool looks_like_class_record(const std::uint8_t* data, std::uint64_t size, std::uint64_t bit_pos) {
  StringStreamCursor cursor{data, size, bit_pos, false};
  // Because of short-circuiting, the second and third strings are tried only after the one before
  // them matched.
  return cursor.skip_utf16_starting_with("ObjectDBX") && cursor.skip_utf16_starting_with("AcDb") &&
         cursor.skip_utf16_starting_with("");
}

std::uint64_t find_class_string_stream(const std::uint8_t* data, std::uint64_t size,
                                       std::uint64_t header_end, std::uint64_t main_bits,
                                       bool sentinel_skipped) {
  const std::uint64_t total = size * 8;
  const auto word_at = [&](std::uint64_t bit, std::uint16_t& word) {
    BitReader reader(data, size);
    reader.seek(bit);
    word = reader.read_rs();
    return !reader.has_error();
  };
  const auto accept = [&](std::uint64_t q) {
    return q > header_end && q < main_bits && looks_like_class_record(data, size, q);
  };
  // For short data the lowest end is 17, so i - 17 below never wraps.
  const std::uint64_t lowest = total <= kEndSearchWindow ? 17 : total - kEndSearchWindow;
  // Walks candidate end positions i downward. The word 17 bits before i is taken as a length; when
  // its top bit is set, it joins the word 49 bits before into a 30-bit length.
  for (std::uint64_t i = total; i > lowest && i >= 17; --i) {
    std::uint16_t w1 = 0;
    if (!word_at(i - 17, w1) || w1 == 0) continue;
    std::uint64_t length = w1;
    if ((w1 & 0x8000) != 0) {
      std::uint16_t w2 = 0;
      if (i < 49 || !word_at(i - 49, w2)) continue;
      // E.g. w1 0x8001 and w2 0x0002 give (1 << 15) | 2 = 32770.
      length = (std::uint64_t{w1 & 0x7FFFu} << 15) | (w2 & 0x7FFFu);
    }
    if (length == 0 || length >= i) continue;
    // Two offsets, 17 and 33 bits, are tried; each candidate start e is i minus the length minus
    // that offset.
    for (const std::uint64_t d : {std::uint64_t{17}, std::uint64_t{33}}) {
      if (i < d + length) continue;
      const std::uint64_t e = i - length - d;
      // When the sentinel was skipped, the start 128 bits earlier, the 16 skipped bytes, is also
      // tried for positions counted from the section's first byte.
      const std::uint64_t shifted = sentinel_skipped && e >= 128 ? e - 128 : e;
      if (accept(e)) return e;
      if (accept(shifted)) return shifted;
    }
  }
  const std::uint64_t linear_end = std::min(main_bits, kLinearSearchEnd);
  // The last resort tests every bit position after the header.
  for (std::uint64_t q = header_end + 1; q < linear_end; ++q) {
    if (looks_like_class_record(data, size, q)) return q;
  }
  return 0;
}

DwgStatus parse_classes(DwgVersion version, DwgSections& sections, cad::EntitySink& sink) {
  const ByteVector& bytes = sections.classes;
  // An absent section is no error and adds no diagnostic.
  if (bytes.empty()) return {};
  const VersionFeatures features(version, sections.maintenance_version);
  // R14 returns before the debug line and the unparsed diagnostic, so an R14 failure shows only in
  // its status.
  if (features.r14) return parse_r14(bytes, sections);
  parse_r2000_and_later(features, bytes, sections);
  debug_log("[DWG] classes: %zu entries parsed\n", sections.classes_by_number.size());
  if (sections.classes_by_number.empty()) {
    sink.add_diagnostic(cad::make_diagnostic(
        "dwg_classes_unparsed", "Parse gap",
        "DWG Classes Section is present but class records were not decoded.", 1));
  }
  return {};
}

const std::string& class_name_of(const DwgSections& sections, std::int32_t type) {
  // A static empty string lets a missing type return a reference that stays valid.
  static const std::string kNone;
  const auto found = sections.classes_by_number.find(type);
  return found == sections.classes_by_number.end() ? kNone : found->second.dxf_name;
}

}  // namespace dwg
