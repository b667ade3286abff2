#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Writes R21 streams item by item, the inverse of the decompressor's
// literal orders and match forms.
class R21TestEncoder {
 public:
  // The match encodings by their first opcode.
  enum class Form { long_0x00, short_0x10, medium_0x20, long_0x28, short_0x30 };

  R21TestEncoder& literal(const Bytes& bytes);
  R21TestEncoder& match(std::uint32_t offset, std::uint32_t length, Form form);
  Bytes encode() const;

 private:
  struct Item {
    Bytes literal;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    Form form = Form::short_0x30;
  };
  std::vector<Item> items_;
};

// The R21 source bytes that a literal of `content` copies in order.
Bytes r21_literal_source(const Bytes& content);

// `codewords` Reed-Solomon codewords of `data_bytes` data bytes each (zero
// padded, parity zero), interleaved byte by byte.
Bytes interleave_rs(const Bytes& data, std::size_t codewords, std::size_t data_bytes);

void put_u64(Bytes& out, std::size_t at, std::uint64_t value);

// A page record of a section: the page it names, by index into the
// section's pages, and where its bytes go.
struct R2007TestRecord {
  std::size_t page = 0;
  std::uint64_t data_offset = 0;
};

// One section of a synthetic R2007 image, one data page per entry of
// `pages` (content bytes of each), placed one after another unless
// `records` lists them otherwise.
struct R2007TestSection {
  std::string name;
  std::vector<Bytes> pages;
  std::uint64_t encoding = 4;
  bool compressed = true;
  std::uint64_t data_size = 0;                       // 0: the sum of the pages
  bool interleave = true;                            // encoding 4 pages written interleaved
  std::vector<std::int64_t> page_ids;                // filled by build()
  std::vector<std::uint64_t> uncompressed_override;  // per page, 0: the page's size
  std::vector<R2007TestRecord> records;              // empty: one per page, in order
};

// A small R2007 file: the header page at 0x80, then from 0x480 the page
// map, the data pages and the section map. Tests change the parts before
// build().
class R2007TestImage {
 public:
  R2007TestSection& add_section(const std::string& name, const Bytes& content);
  // Header, classes (with their sentinel), object map and object data.
  void add_required_sections();
  Bytes build();

  std::vector<R2007TestSection> sections;
  bool stored_header = false;
  std::uint64_t header_size = 0x70;
  std::optional<std::uint64_t> page_map_offset_override;  // else where the page map lies
  std::optional<std::int32_t> header_length_override;     // the signed length at byte 24
  std::int64_t section_map_id_override = 0;               // 0: the section map's own id
  // Extra page-map entries {size, id} after the pages, and a sign flip of
  // the ids the section records use (the page map keeps its own).
  std::vector<std::pair<std::int64_t, std::int64_t>> extra_entries;
  bool negative_record_ids = false;

  // Filled by build().
  std::uint64_t page_map_file_offset = 0;
  std::uint64_t section_map_file_offset = 0;
  std::vector<std::uint64_t> data_page_file_offsets;
};

}  // namespace testsupport
