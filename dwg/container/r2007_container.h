#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dwg {

// Page map entries and sections lie this far into the file.
inline constexpr std::uint64_t kR2007PageBase = 0x480;

// One page of the page map: where it lies relative to kR2007PageBase.
struct R2007PageEntry {
  std::int64_t page_id = 0;
  std::int64_t size = 0;
  std::uint64_t offset = 0;
};

// Pages by the magnitude of their id.
using R2007PageMap = std::unordered_map<std::uint64_t, R2007PageEntry>;

// One page record of a section.
struct R2007SectionPage {
  std::uint64_t data_offset = 0;
  std::uint64_t page_size = 0;
  std::int64_t page_id = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t kept_5 = 0;
  std::uint64_t kept_6 = 0;
};

// One section record of the section map.
struct R2007Section {
  std::uint64_t data_size = 0;
  std::uint64_t max_size = 0;
  std::uint64_t kept_2 = 0;
  std::uint64_t kept_3 = 0;
  std::uint64_t encoding = 0;
  std::uint64_t page_count = 0;
  std::string name;
  std::vector<R2007SectionPage> pages;
};

// The fields of the decoded file header that the container reads.
struct R2007FileHeader {
  std::uint64_t header_size = 0;
  std::uint64_t file = 0;
  std::uint64_t pm_corr = 0;
  std::uint64_t pages_map_off = 0;
  std::uint64_t pages_map_id = 0;
  std::uint64_t pm_comp = 0;
  std::uint64_t pm_un = 0;
  std::uint64_t pages = 0;
  std::uint64_t max_id = 0;
  std::uint64_t sections = 0;
  std::uint64_t sm_comp = 0;
  std::uint64_t section_map_id = 0;
  std::uint64_t sm_un = 0;
  std::uint64_t sm_corr = 0;
};

// The maps of one container, read from its file header.
struct R2007Maps {
  R2007FileHeader header;
  R2007PageMap pages;
  std::vector<R2007Section> sections;
};

class DwgContainerReader;

// Reads the file header, the page map and the section map; nothing after a
// fault, which `reader` records as a diagnostic.
std::optional<R2007Maps> read_r2007_maps(DwgContainerReader& reader, const std::uint8_t* data,
                                         std::size_t size);

// Little-endian u64 at `p`; the caller has checked that 8 bytes exist.
std::uint64_t read_u64_le(const std::uint8_t* p);

// The magnitude of a signed value, defined for its minimum too.
std::uint64_t magnitude(std::int64_t value);

// The page entries of a decoded page map, keyed by the magnitude of the id.
R2007PageMap parse_r2007_page_map(const std::vector<std::uint8_t>& payload);

// The section records of a decoded section map, up to the first one that
// does not fit; nameless records are dropped.
std::vector<R2007Section> parse_r2007_section_map(const std::vector<std::uint8_t>& payload);

}  // namespace dwg
