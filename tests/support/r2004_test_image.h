#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// `n` bytes that start at `seed` and step by 7, so that sections built from
// different seeds tell apart.
Bytes section_bytes(std::size_t n, std::uint8_t seed);

// Overwrites the little-endian word at `at`.
void set_u32(Bytes& out, std::size_t at, std::uint32_t value);

// A literal-only R2004 stream: one literal run and the end marker. The
// content must hold at least 4 bytes.
Bytes compress_literal(const Bytes& content);

// One data page of a synthetic image. A negative number makes a gap of
// `gap_size` free bytes instead. An `alias` other than 0 adds a page-map
// entry {alias, alias_size} just before the page's own, with no bytes in the
// file.
struct TestPage {
  std::int32_t number = 0;
  std::uint32_t section_number = 0;
  Bytes stored;  // the page data as written after its header
  std::uint64_t start_offset = 0;
  std::uint32_t gap_size = 0;
  std::int32_t alias = 0;
  std::uint32_t alias_size = 0;
};

// One descriptor of the section-info page, written as given.
struct TestDescriptor {
  std::uint64_t size = 0;
  std::uint32_t page_count = 0;
  std::uint32_t max_decompressed_size = 0x7400;
  std::uint32_t compression = 2;
  std::uint32_t section_id = 0;
  std::string name;
  struct Record {
    std::int32_t page_number = 0;
    std::uint32_t data_size = 0;
    std::uint64_t start_offset = 0;
  };
  std::vector<Record> records;
};

// Builds a small R2004-family file: data pages from 0x100 in the order of
// `pages`, then the section-info page, then the page map, and the masked
// file header that points at them. Tests change the parts before build().
class R2004TestImage {
 public:
  // Adds a section cut into pages of at most `page_size` decompressed bytes
  // (at least 4 each), stored compressed or raw, with one descriptor.
  TestDescriptor& add_section(const std::string& name, const Bytes& content, bool compressed = true,
                              std::uint32_t page_size = 0x7400);
  // What every drawing has: a header of 40 bytes (seed 1), classes of 40
  // (seed 2) and an object map of `map_size` (seed 3), all compressed.
  void add_required_sections(std::size_t map_size = 40, std::uint32_t map_page_size = 0x7400);
  void add_gap(std::uint32_t size);

  Bytes build();

  std::vector<TestPage> pages;
  std::vector<TestDescriptor> descriptors;
  std::string version = "AC1018";
  std::uint32_t header_size = 108;
  std::uint32_t numsections = 0;        // 0: the number of descriptors
  bool section_info_missing = false;    // the page map lists no section-info page
  std::int64_t max_page_number = -1;    // -1: the page map's own number
  std::uint32_t num_desc_override = 0;  // 0: the number of descriptors

  // Filled by build().
  std::vector<std::uint64_t> page_offsets;  // file offset of each entry of `pages`
  std::uint64_t section_info_offset = 0;
  std::uint64_t page_map_offset = 0;

 private:
  std::int32_t next_page_number() const;
  std::uint32_t next_section_number() const;
};

}  // namespace testsupport
