/*
 * Builds synthetic R2004-style file images. Each data section is split into pages, stored raw or
 * as a single literal run. After the data pages come a section info page and a page map, and a
 * masked 108-byte header is written at 0x80. build lays out the pages in the order they were added
 * and records each page's file offset and page-map entry. The two system pages are numbered after
 * the highest data page. Fields such as num_desc_override, numsections, section_info_missing, gaps
 * and aliases let a test make the maps disagree with the pages.
 */
#include "tests/support/r2004_test_image.h"

#include <algorithm>
#include <stdexcept>

#include "dwg/container/r2004_codecs.h"

namespace testsupport {

namespace {

constexpr std::uint32_t kPageMapTag = 0x41630E3B;
constexpr std::uint32_t kSectionInfoTag = 0x4163003B;
constexpr std::uint32_t kDataPageTag = 0x4163043B;

void put_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Rounds up to a multiple of 32: 33 becomes 64, and 32 stays 32.
void pad_to_32(Bytes& file) {
  file.resize((file.size() + 31) / 32 * 32, 0);
}

// Must give the exact length compress_literal produces; for n = 300, extra is 282, giving 1 + 1 +
// 1 + 300 + 3 = 306.
std::size_t literal_encoded_size(std::size_t n) {
  if (n <= 18) return 1 + n + 3;
  const std::size_t extra = n - 18;
  return 1 + (extra - 1) / 255 + 1 + n + 3;
}

// A system page: its 20-byte header and the literal-compressed payload.
void append_system_page(Bytes& file, std::uint32_t tag, const Bytes& payload) {
  const Bytes compressed = compress_literal(payload);
  put_u32(file, tag);
  put_u32(file, static_cast<std::uint32_t>(payload.size()));
  put_u32(file, static_cast<std::uint32_t>(compressed.size()));
  put_u32(file, 2);
  put_u32(file, 0);
  file.insert(file.end(), compressed.begin(), compressed.end());
  pad_to_32(file);
}

// Each descriptor carries its 64-bit size as low then high word, then a 64-byte name and one
// 16-byte record per page; num_desc may differ from the list's length.
Bytes section_info_payload(const std::vector<TestDescriptor>& descriptors, std::uint32_t num_desc) {
  Bytes out;
  for (std::uint32_t v : {num_desc, 2u, 0x7400u, 0u, num_desc}) put_u32(out, v);
  for (const TestDescriptor& d : descriptors) {
    put_u32(out, static_cast<std::uint32_t>(d.size));
    put_u32(out, static_cast<std::uint32_t>(d.size >> 32));
    put_u32(out, d.page_count);
    put_u32(out, d.max_decompressed_size);
    put_u32(out, 0);
    put_u32(out, d.compression);
    put_u32(out, d.section_id);
    put_u32(out, 0);
    std::string name = d.name;
    // Shorter names are padded with zeros; longer ones are cut to 64 bytes.
    name.resize(64, '\0');
    out.insert(out.end(), name.begin(), name.end());
    for (const TestDescriptor::Record& r : d.records) {
      put_u32(out, static_cast<std::uint32_t>(r.page_number));
      put_u32(out, r.data_size);
      put_u32(out, static_cast<std::uint32_t>(r.start_offset));
      put_u32(out, static_cast<std::uint32_t>(r.start_offset >> 32));
    }
  }
  return out;
}

}  // namespace

Bytes section_bytes(std::size_t n, std::uint8_t seed) {
  Bytes out(n);
  // The pattern is seed + 7·i modulo 256, so seed 1 gives 1, 8, 15, …; different seeds keep
  // sections apart.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
  return out;
}

void set_u32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

Bytes compress_literal(const Bytes& content) {
  const std::size_t n = content.size();
  // A short run stores n − 3 in its first byte, and a zero there starts the long form, so n must
  // be at least 4; n = 10 stores 7.
  if (n < 4) throw std::invalid_argument("a literal run holds at least 4 bytes");
  Bytes out;
  if (n <= 18) {
    out.push_back(static_cast<std::uint8_t>(n - 3));
  } else {
    // Long form: a zero, then one more zero for each full 255 of the excess, then the remainder.
    out.push_back(0);
    std::size_t extra = n - 18;
    while (extra > 255) {
      out.push_back(0);
      extra -= 255;
    }
    out.push_back(static_cast<std::uint8_t>(extra));
  }
  out.insert(out.end(), content.begin(), content.end());
  // The closing three bytes are the + 3 counted by literal_encoded_size.
  out.insert(out.end(), {0x11, 0x00, 0x00});
  return out;
}

std::int32_t R2004TestImage::next_page_number() const {
  std::int32_t highest = 0;
  // Gap pages have negative numbers and never raise the maximum; an empty image starts at 1.
  for (const TestPage& page : pages) highest = std::max(highest, page.number);
  return highest + 1;
}

std::uint32_t R2004TestImage::next_section_number() const {
  std::uint32_t highest = 0;
  for (const TestDescriptor& d : descriptors) highest = std::max(highest, d.section_id);
  return highest + 1;
}

TestDescriptor& R2004TestImage::add_section(const std::string& name, const Bytes& content,
                                            bool compressed, std::uint32_t page_size) {
  TestDescriptor desc;
  desc.name = name;
  desc.size = content.size();
  desc.max_decompressed_size = page_size;
  desc.compression = compressed ? 2 : 1;
  desc.section_id = next_section_number();
  // 100 bytes with a page size of 40 give pages at offsets 0, 40 and 80, holding 40, 40 and 20
  // bytes; empty content gives no page.
  for (std::size_t start = 0; start < content.size(); start += page_size) {
    const std::size_t end = std::min<std::size_t>(content.size(), start + page_size);
    const Bytes chunk(content.begin() + static_cast<long>(start),
                      content.begin() + static_cast<long>(end));
    TestPage page;
    page.number = next_page_number();
    page.section_number = desc.section_id;
    page.stored = compressed ? compress_literal(chunk) : chunk;
    page.start_offset = start;
    pages.push_back(page);
    desc.records.push_back(
        TestDescriptor::Record{page.number, static_cast<std::uint32_t>(page.stored.size()), start});
  }
  desc.page_count = static_cast<std::uint32_t>(desc.records.size());
  descriptors.push_back(desc);
  // The reference stays valid only until the next descriptor is added.
  return descriptors.back();
}

void R2004TestImage::add_required_sections(std::size_t map_size, std::uint32_t map_page_size) {
  add_section("AcDb:Header", section_bytes(40, 1));
  add_section("AcDb:Classes", section_bytes(40, 2));
  // Only the handles section takes the caller's page size, so a test chooses how many pages the
  // object map spans.
  add_section("AcDb:Handles", section_bytes(map_size, 3), true, map_page_size);
}

void R2004TestImage::add_gap(std::uint32_t size) {
  TestPage gap;
  // Each gap gets a distinct negative number from its position; a gap added after two pages
  // becomes −3.
  gap.number = -static_cast<std::int32_t>(pages.size() + 1);
  gap.gap_size = size;
  pages.push_back(gap);
}

Bytes R2004TestImage::build() {
  Bytes file(0x100, 0);
  std::copy(version.begin(), version.end(), file.begin());
  Bytes map;  // the page map payload; its own entry is added last
  const auto add_entry = [&](std::int32_t number, std::uint32_t size) {
    put_u32(map, static_cast<std::uint32_t>(number));
    put_u32(map, size);
    // Entries with a negative number carry 16 extra zero bytes.
    if (number < 0) map.insert(map.end(), 16, 0);
  };

  // Cleared so that calling build again does not append to old offsets.
  page_offsets.clear();
  for (const TestPage& page : pages) {
    const std::size_t offset = file.size();
    page_offsets.push_back(offset);
    if (page.number < 0) {
      file.resize(offset + page.gap_size, 0);
      add_entry(page.number, page.gap_size);
      continue;
    }
    // An alias adds one more page-map entry, with its own number and size, just before the page's
    // real entry.
    if (page.alias != 0) add_entry(page.alias, page.alias_size);
    Bytes header;
    put_u32(header, kDataPageTag);
    put_u32(header, page.section_number);
    put_u32(header, static_cast<std::uint32_t>(page.stored.size()));
    // The padded size includes the 32-byte header; 40 stored bytes give (32 + 40 + 31) / 32 × 32 =
    // 96.
    const std::size_t padded = (32 + page.stored.size() + 31) / 32 * 32;
    put_u32(header, static_cast<std::uint32_t>(padded));
    put_u32(header, static_cast<std::uint32_t>(page.start_offset));
    header.resize(32, 0);
    std::uint8_t masked[32];
    // The header is masked with its own file offset, so the same offset is needed to read it back.
    dwg::unmask_page_header(header.data(), masked, static_cast<std::uint32_t>(offset));
    file.insert(file.end(), masked, masked + 32);
    file.insert(file.end(), page.stored.begin(), page.stored.end());
    pad_to_32(file);
    // The entry covers header, data and padding.
    add_entry(page.number, static_cast<std::uint32_t>(file.size() - offset));
  }

  const std::int32_t info_number = next_page_number();
  section_info_offset = file.size();
  const std::uint32_t num_desc =
      num_desc_override != 0 ? num_desc_override : static_cast<std::uint32_t>(descriptors.size());
  append_system_page(file, kSectionInfoTag, section_info_payload(descriptors, num_desc));
  // With section_info_missing set, the page is still written but the map does not list it.
  if (!section_info_missing) {
    add_entry(info_number, static_cast<std::uint32_t>(file.size() - section_info_offset));
  }

  const std::int32_t map_number = info_number + 1;
  page_map_offset = file.size();
  // The map's own 8-byte entry must state the page's size before the page exists. The size is
  // therefore worked out from the final payload: a 24-byte map gives 32, so 1 + 32 + 3 = 36
  // encoded bytes, and (20 + 36 + 31) / 32 × 32 = 64.
  const std::size_t map_payload = map.size() + 8;
  const std::size_t map_page = (20 + literal_encoded_size(map_payload) + 31) / 32 * 32;
  add_entry(map_number, static_cast<std::uint32_t>(map_page));
  append_system_page(file, kPageMapTag, map);

  Bytes header(108, 0);
  const char id[] = "AcFssFcAJMB";
  // Copies 12 bytes, the 11 characters and their terminating zero.
  std::copy(id, id + 12, header.begin());
  set_u32(header, 0x10, header_size);
  set_u32(header, 0x40,
          numsections != 0 ? numsections : static_cast<std::uint32_t>(descriptors.size()));
  set_u32(header, 0x50, static_cast<std::uint32_t>(map_number));
  // Addresses are stored from the end of the 0x100-byte area; a map page at 0x1A0 is stored as
  // 0xA0.
  const std::uint64_t map_address = page_map_offset - 0x100;
  set_u32(header, 0x54, static_cast<std::uint32_t>(map_address));
  set_u32(header, 0x5C, static_cast<std::uint32_t>(info_number));
  set_u32(header, 0x60,
          static_cast<std::uint32_t>(max_page_number >= 0 ? max_page_number : map_number));
  dwg::unmask_r2004_header(header.data(), file.data() + 0x80, header.size());
  return file;
}

}  // namespace testsupport
