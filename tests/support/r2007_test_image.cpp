/*
 * Builds small synthetic R2007 drawing files for tests by running the reader's decoding steps in
 * reverse. R21TestEncoder collects literal and match items, and encode() writes them as an R21
 * stream, with the literal bytes reordered by r21_literal_source so that the decompressor's copy
 * restores them. R2007TestImage::build compresses each section page with the run-only compress()
 * and, for encoding 4, can interleave it into Reed-Solomon codewords with zero parity. It then
 * lists every page in a page map and each section in a section map, and writes both maps as system
 * pages. The header fields point at these maps and are interleaved into the header page at 0x80,
 * so tests must change sections or overrides before calling build().
 */
#include "tests/support/r2007_test_image.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "dwg/container/r2007_codecs.h"

namespace testsupport {

namespace {

// The decompressor's source order of a literal tail of `count` bytes (under
// 32): its copy of the source bytes 0, 1, 2, ... names them in output order.
Bytes literal_order(std::size_t count) {
  // Feeding the identity 0, 1, 2, ... through the decompressor's own literal copy makes order[i]
  // the source index that lands at output position i, so the encoder never has to restate the
  // copy's byte shuffle.
  Bytes identity(count);
  for (std::size_t i = 0; i < count; ++i) identity[i] = static_cast<std::uint8_t>(i);
  Bytes order(count);
  std::uint8_t* cursor = order.data();
  dwg::copy_r21_literal(cursor, identity.data(), count);
  return order;
}

// Each value keeps only its low byte.
void push(Bytes& out, std::initializer_list<unsigned> values) {
  for (unsigned v : values) out.push_back(static_cast<std::uint8_t>(v));
}

// The literal length after a match (pending 0) or at the start: the op byte
// and its extension.
void put_literal_length(Bytes& out, std::size_t length) {
  // Shorter literals have no length op of their own; their length rides in the low bits of the
  // preceding match, or of the leading 0x20 op that encode() writes.
  if (length < 8)
    throw std::invalid_argument("literal of fewer than 8 bytes needs a pending count");
  // Lengths 8..22 take one byte, length - 8 (0..14); lengths 23..277 take 15 and then length - 23
  // (0..254), so 30 becomes {15, 7}.
  if (length < 23) return push(out, {static_cast<unsigned>(length - 8)});
  if (length - 23 < 0xFF) return push(out, {15, static_cast<unsigned>(length - 23)});
  // Longer lengths add 0xFF and a little-endian 16-bit remainder; 300 gives rest 22 and the bytes
  // {15, 0xFF, 22, 0}.
  const std::size_t rest = length - 23 - 0xFF;
  if (rest >= 0xFFFF) throw std::invalid_argument("literal too long for the test encoder");
  push(out, {15, 0xFF, static_cast<unsigned>(rest & 0xFF), static_cast<unsigned>(rest >> 8)});
}

void put_match(Bytes& out, std::uint32_t offset, std::uint32_t length, R21TestEncoder::Form form,
               unsigned pending, bool after_match) {
  using Form = R21TestEncoder::Form;
  // Every form except medium_0x20 stores the offset less one, and each form puts pending, the
  // length of a following literal under 8 bytes, in the low three bits of its last byte.
  const std::uint32_t o = offset - 1;
  switch (form) {
    case Form::long_0x00: {
      // Lengths 19..50 give l 0..31. The low four bits of l go in the op, bit 4 moves to bit 7 of
      // the last byte, and the op's high nibble becomes 0xF after a match. Offset 1 with length 30
      // gives {0x0B, 0, pending}, or 0xFB when it directly follows a match.
      const std::uint32_t l = length - 19;
      const unsigned op = (l & 0x0F) | (after_match ? 0xF0 : 0);
      return push(out, {op, o & 0xFF, ((l & 0x10) << 3) | ((o >> 8) << 3) | pending});
    }
    case Form::short_0x10:
      // Lengths 3..18 fold into the op as 0x10..0x1F; the high bits of o sit above the pending
      // count.
      return push(out, {0x10 | (length - 3), o & 0xFF, ((o >> 8) << 3) | pending});
    case Form::medium_0x20:
      // The length is split between the op's low three bits and the upper five bits of the last
      // byte, and the offset is written as given, in two bytes.
      return push(out,
                  {0x20 | (length & 7), offset & 0xFF, offset >> 8, (length & 0xF8) | pending});
    case Form::long_0x28: {
      // For lengths from 256, v = length - 256 spreads over the op's low three bits, a full byte,
      // and the bits above the pending count. Length 300 gives v 44, op 0x2C, and 5 in the fourth
      // byte.
      const std::uint32_t v = length - 256;
      return push(out,
                  {0x28 | (v & 7), o & 0xFF, o >> 8, (v >> 3) & 0xFF, ((v >> 11) << 3) | pending});
    }
    case Form::short_0x30:
      // The length and the low nibble of o share one byte, so the length must stay under 16 to
      // survive push's truncation to a byte.
      return push(out, {(length << 4) | (o & 0x0F), ((o >> 4) << 3) | pending});
  }
}

}  // namespace

// Full 32-byte blocks are copied with their four 8-byte groups reversed, so content group 0 goes
// to source group 3. The tail under 32 bytes is scattered by literal_order, which places output
// byte i at the source index the decompressor reads it from.
Bytes r21_literal_source(const Bytes& content) {
  Bytes source(content.size());
  std::size_t done = 0;
  for (; content.size() - done >= 32; done += 32) {
    for (int group = 0; group < 4; ++group) {
      std::copy_n(content.begin() + static_cast<long>(done + 8 * group), 8,
                  source.begin() + static_cast<long>(done + 8 * (3 - group)));
    }
  }
  const Bytes order = literal_order(content.size() - done);
  for (std::size_t i = 0; i < order.size(); ++i) source[done + order[i]] = content[done + i];
  return source;
}

// Items are only recorded here; the op bytes are chosen in encode(), which needs to look at the
// next item.
R21TestEncoder& R21TestEncoder::literal(const Bytes& bytes) {
  Item item;
  item.literal = bytes;
  items_.push_back(item);
  return *this;
}

R21TestEncoder& R21TestEncoder::match(std::uint32_t offset, std::uint32_t length, Form form) {
  Item item;
  item.offset = offset;
  item.length = length;
  item.form = form;
  items_.push_back(item);
  return *this;
}

Bytes R21TestEncoder::encode() const {
  Bytes out;
  // Records whether the previous item was a match, which sets the op nibble of long_0x00.
  bool after_match = false;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (!item.literal.empty()) {
      const std::size_t n = item.literal.size();
      // A leading literal under 8 bytes is written as a 0x20 op with zero offset and zero length,
      // whose last byte carries n as the pending count.
      if (i == 0 && n < 8) {
        push(out, {0x20, 0, 0, static_cast<unsigned>(n)});
      } else if (i == 0 || n >= 8) {
        put_literal_length(out, n);
      }
      const Bytes source = r21_literal_source(item.literal);
      out.insert(out.end(), source.begin(), source.end());
      after_match = false;
      continue;
    }
    // The match looks ahead: the next item's length goes into this match only when that item is a
    // literal under 8 bytes. Otherwise pending is 0 and the literal writes its own length.
    const bool short_literal_next =
        i + 1 < items_.size() && !items_[i + 1].literal.empty() && items_[i + 1].literal.size() < 8;
    const unsigned pending =
        short_literal_next ? static_cast<unsigned>(items_[i + 1].literal.size()) : 0;
    put_match(out, item.offset, item.length, item.form, pending, after_match);
    after_match = true;
  }
  return out;
}

Bytes interleave_rs(const Bytes& data, std::size_t codewords, std::size_t data_bytes) {
  // Byte j of codeword i lands at i + codewords * j, so with 3 codewords, data[0], data[1] and
  // data[239] go to 0, 3 and 1. Rows from data_bytes to 254, and positions past the end of the
  // data, stay zero.
  Bytes out(codewords * 255, 0);
  for (std::size_t i = 0; i < codewords; ++i) {
    for (std::size_t j = 0; j < data_bytes; ++j) {
      const std::size_t from = i * data_bytes + j;
      out[i + codewords * j] = from < data.size() ? data[from] : 0;
    }
  }
  return out;
}

void put_u64(Bytes& out, std::size_t at, std::uint64_t value) {
  // Grows the buffer with zeros so fields can be written out of order or past the end; the value
  // is written little-endian.
  if (out.size() < at + 8) out.resize(at + 8, 0);
  for (int i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace testsupport

namespace testsupport {

namespace {

// File offset where the page area starts; the header stores the page map's offset relative to it.
constexpr std::uint64_t kPageBase = 0x480;

// Literals, and runs of eight or more equal bytes as matches one back.
Bytes compress(const Bytes& content) {
  using Form = R21TestEncoder::Form;
  R21TestEncoder encoder;
  std::size_t literal_start = 0;
  // i starts at 1 because each run is measured against the byte before it, which the preceding
  // literal carries, so every match copies from offset 1. Twenty 0xAA bytes give the literal
  // {0xAA} and match(1, 19, long_0x00).
  std::size_t i = 1;
  while (i < content.size()) {
    std::size_t run = 0;
    while (i + run < content.size() && run < 60000 && content[i + run] == content[i - 1]) ++run;
    // Runs under 8 bytes stay inside the literal.
    if (run < 8) {
      ++i;
      continue;
    }
    encoder.literal(Bytes(content.begin() + static_cast<long>(literal_start),
                          content.begin() + static_cast<long>(i)));
    const auto length = static_cast<std::uint32_t>(run);
    // The forms cover 8..18, 19..50, 51..255, and 256 up to the 60000 cap, each within the bits
    // its encoding has for the length.
    const Form form = length <= 18   ? Form::short_0x10
                      : length <= 50 ? Form::long_0x00
                      : length < 256 ? Form::medium_0x20
                                     : Form::long_0x28;
    encoder.match(1, length, form);
    i += run;
    // The byte after a run starts the next literal and is the reference for the next run, which is
    // why i steps past it.
    literal_start = i;
    if (i < content.size()) ++i;
  }
  // Adds the tail after the last match; empty content adds no item and yields an empty stream.
  if (literal_start < content.size()) {
    encoder.literal(Bytes(content.begin() + static_cast<long>(literal_start), content.end()));
  }
  return encoder.encode();
}

// One system page: compressed, interleaved into codewords of 239 bytes and
// padded to the encoded size of its payload.
Bytes system_page(const Bytes& payload) {
  const Bytes compressed = compress(payload);
  // The page size comes from the payload's uncompressed length through rs_block_size, and the
  // interleaved compressed data is zero-padded to that size.
  const std::uint64_t size = dwg::rs_block_size(payload.size());
  Bytes page = interleave_rs(compressed, size / 255, 239);
  page.resize(size, 0);
  return page;
}

Bytes utf16(const std::string& text) {
  Bytes out;
  // Each char becomes its byte plus a zero byte, followed by a two-byte zero terminator, so "AB"
  // gives 6 bytes.
  for (char c : text) push(out, {static_cast<unsigned char>(c), 0});
  push(out, {0, 0});
  return out;
}

// Appends in place; vector insert at the end trips a false bounds warning.
void append(Bytes& to, const Bytes& from) {
  const std::size_t at = to.size();
  to.resize(at + from.size());
  std::copy(from.begin(), from.end(), to.begin() + static_cast<long>(at));
}

// One page record of the section map, with its u64 fields in the order they are written.
struct PageRecord {
  std::uint64_t data_offset;
  std::uint64_t page_size;
  std::int64_t id;
  std::uint64_t uncompressed;
  std::uint64_t compressed;
};

}  // namespace

// The whole content becomes one page. The returned reference points into sections and can be
// invalidated by the next add_section, since push_back may reallocate.
R2007TestSection& R2007TestImage::add_section(const std::string& name, const Bytes& content) {
  R2007TestSection section;
  section.name = name;
  section.pages.push_back(content);
  sections.push_back(section);
  return sections.back();
}

void R2007TestImage::add_required_sections() {
  // Makes size bytes of fill with the prefix at the front; the prefix must not be longer than
  // size.
  const auto starting = [](std::initializer_list<std::uint8_t> prefix, std::size_t size,
                           std::uint8_t fill) {
    Bytes out(size, fill);
    std::size_t i = 0;
    for (std::uint8_t b : prefix) out[i++] = b;
    return out;
  };
  // Sections of 40, 48, 10 and 64 bytes; the handles section is given whole.
  add_section("AcDb:Header", starting({0xCF, 0x7B, 0x1F, 0x23}, 40, 0x11));
  add_section("AcDb:Classes", starting({0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5, 0xC0, 0xDC,
                                        0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A},
                                       48, 0x22));
  add_section("AcDb:Handles", {0x00, 0x06, 0x01, 0x10, 0x01, 0x20, 0x00, 0x00, 0x00, 0x02});
  add_section("AcDb:AcDbObjects", starting({0, 0, 0, 0, 0, 0, 0, 0, 0xCA, 0x0D, 0, 0}, 64, 0x33));
}

Bytes R2007TestImage::build() {
  // Page ids: 1 the page map, then the data pages, last the section map.
  std::vector<std::pair<std::int64_t, std::int64_t>> entries;  // size, id
  std::vector<Bytes> encoded_pages;
  std::vector<std::vector<PageRecord>> records(sections.size());
  // Id 1 is kept for the page map, so data pages count from 2 in section and page order, and the
  // section map takes the next id after them.
  std::int64_t next_id = 2;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    R2007TestSection& section = sections[s];
    section.page_ids.clear();
    std::uint64_t data_offset = 0;
    for (std::size_t p = 0; p < section.pages.size(); ++p) {
      const Bytes& content = section.pages[p];
      // A page that does not get smaller is stored.
      const Bytes packed = compress(content);
      // A page is stored uncompressed when compression is off or does not shrink it; either way,
      // the stream's length is the record's compressed size.
      const Bytes& stream = section.compressed && packed.size() < content.size() ? packed : content;
      // Encoding 4 holds 251 data bytes in each 255-byte codeword, and even an empty page uses at
      // least one codeword.
      const std::size_t k = section.encoding == 4 ? 251 : 255;
      const std::size_t codewords = std::max<std::size_t>(1, (stream.size() + k - 1) / k);
      Bytes page = section.encoding == 4 && section.interleave ? interleave_rs(stream, codewords, k)
                                                               : stream;
      // A 300-byte stream at encoding 4 takes 2 codewords, or 510 bytes, padded to 512; written
      // uninterleaved, it is padded to 320.
      page.resize((page.size() + 31) / 32 * 32, 0);
      // The page map entry holds the padded size.
      const std::int64_t id = next_id++;
      section.page_ids.push_back(id);
      entries.emplace_back(static_cast<std::int64_t>(page.size()), id);
      std::uint64_t uncompressed = content.size();
      if (p < section.uncompressed_override.size() && section.uncompressed_override[p] != 0) {
        uncompressed = section.uncompressed_override[p];
      }
      const std::uint64_t compressed = stream.size();
      // page_size and data_offset use the content length, so a section's pages follow one another
      // in its data. negative_record_ids flips only the id written in this record.
      records[s].push_back(PageRecord{data_offset, content.size(), negative_record_ids ? -id : id,
                                      uncompressed, compressed});
      data_offset += content.size();
      encoded_pages.push_back(std::move(page));
    }
    // Listed records replace the default ones. Each copies a page's record by index, with at()
    // throwing on a bad index, and sets its own data_offset. Pages can therefore repeat or be left
    // out of the section map while staying in the page map.
    if (section.records.empty()) continue;
    const std::vector<PageRecord> by_page = std::move(records[s]);
    records[s].clear();
    for (const R2007TestRecord& listed : section.records) {
      PageRecord record = by_page.at(listed.page);
      record.data_offset = listed.data_offset;
      records[s].push_back(record);
    }
  }

  Bytes section_map;
  // Each section entry is a 64-byte block (data size, the constant 0x7400 at 8, name length in
  // bytes at 32, encoding at 48, record count at 56, other bytes zero), followed by the UTF-16
  // name and then 56-byte records.
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const R2007TestSection& section = sections[s];
    std::uint64_t total = 0;
    for (const Bytes& page : section.pages) total += page.size();
    const Bytes name = utf16(section.name);
    const std::size_t at = section_map.size();
    // A nonzero data_size replaces the sum of the page sizes.
    put_u64(section_map, at, section.data_size != 0 ? section.data_size : total);
    put_u64(section_map, at + 8, 0x7400);
    put_u64(section_map, at + 32, name.size());
    put_u64(section_map, at + 48, section.encoding);
    put_u64(section_map, at + 56, records[s].size());
    append(section_map, name);
    for (const PageRecord& r : records[s]) {
      const std::size_t p = section_map.size();
      put_u64(section_map, p, r.data_offset);
      put_u64(section_map, p + 8, r.page_size);
      put_u64(section_map, p + 16, static_cast<std::uint64_t>(r.id));
      put_u64(section_map, p + 24, r.uncompressed);
      put_u64(section_map, p + 32, r.compressed);
      put_u64(section_map, p + 48, 0);
    }
  }
  const Bytes section_map_page = system_page(section_map);
  const std::int64_t section_map_id = next_id++;
  entries.emplace_back(static_cast<std::int64_t>(section_map_page.size()), section_map_id);
  // Extra entries come after the section map's entry, so they shift none of the real ids.
  entries.insert(entries.end(), extra_entries.begin(), extra_entries.end());

  // The page map's own entry comes first; its size depends only on the
  // number of entries.
  const std::size_t map_payload_size = (entries.size() + 1) * 16;
  // Four single-page sections with no extras give 5 entries plus the map's own, a 96-byte payload.
  const std::uint64_t map_page_size = dwg::rs_block_size(map_payload_size);
  Bytes page_map;
  put_u64(page_map, 0, map_page_size);
  put_u64(page_map, 8, 1);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    put_u64(page_map, 16 * (i + 1), static_cast<std::uint64_t>(entries[i].first));
    put_u64(page_map, 16 * (i + 1) + 8, static_cast<std::uint64_t>(entries[i].second));
  }
  const Bytes page_map_page = system_page(page_map);

  // The zeros up to 0x480 hold the id string at 0 and the header page, which is written last at
  // 0x80.
  Bytes file(kPageBase, 0);
  const char* id = "AC1021";
  std::copy(id, id + 6, file.begin());
  // These offsets are absolute; the header stores only the page map's offset, and stores it
  // relative to kPageBase.
  page_map_file_offset = file.size();
  append(file, page_map_page);
  data_page_file_offsets.clear();
  for (const Bytes& page : encoded_pages) {
    data_page_file_offsets.push_back(file.size());
    append(file, page);
  }
  section_map_file_offset = file.size();
  append(file, section_map_page);

  // The header fields sit at fixed offsets, little-endian. The sizes at 0x50 and 0xB0 come from
  // compressing the maps again, and the value at 0x40 names page id 1.
  Bytes fields(0x110, 0);
  put_u64(fields, 0x00, header_size);
  put_u64(fields, 0x08, file.size());
  const std::uint64_t map_offset =
      page_map_offset_override.value_or(page_map_file_offset - kPageBase);
  put_u64(fields, 0x38, map_offset);
  put_u64(fields, 0x40, 1);
  put_u64(fields, 0x50, compress(page_map).size());
  put_u64(fields, 0x58, page_map.size());
  put_u64(fields, 0xB0, compress(section_map).size());
  put_u64(fields, 0xC0,
          static_cast<std::uint64_t>(section_map_id_override != 0 ? section_map_id_override
                                                                  : section_map_id));
  put_u64(fields, 0xC8, section_map.size());
  // stored_header keeps the fields raw and makes the length word at byte 24 negative, for example
  // -0x110, unless header_length_override sets it.
  const Bytes payload = stored_header ? fields : compress(fields);
  Bytes block(32, 0);
  const auto length = static_cast<std::int32_t>(payload.size());
  const std::uint32_t word =
      static_cast<std::uint32_t>(header_length_override.value_or(stored_header ? -length : length));
  for (int i = 0; i < 4; ++i) block[24 + i] = static_cast<std::uint8_t>(word >> (8 * i));
  append(block, payload);
  // The 32-byte prefix and the payload are interleaved as 3 codewords of 239 bytes, giving 765
  // bytes written at 0x80, which end before the page map at 0x480.
  const Bytes header_page = interleave_rs(block, 3, 239);
  std::copy(header_page.begin(), header_page.end(), file.begin() + 0x80);
  return file;
}

}  // namespace testsupport
