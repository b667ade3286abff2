#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dwg {

// Tags and sizes of the R2004-family paged container.
inline constexpr std::uint32_t kPageMapTag = 0x41630E3B;
inline constexpr std::uint32_t kSectionInfoTag = 0x4163003B;
inline constexpr std::uint32_t kDataPageTag = 0x4163043B;
inline constexpr std::size_t kSystemPageHeaderSize = 20;
inline constexpr std::size_t kDataPageHeaderSize = 32;
inline constexpr std::uint32_t kCompressedSection = 2;
inline constexpr std::uint32_t kMaxSectionDescriptors = 200;
inline constexpr std::uint32_t kMaxPagesPerSection = 100000;

// The unmasked 108-byte file header at 0x80, field by field.
struct R2004FileHeader {
  std::array<char, 13> header_id{};  // 12 bytes and a terminating NUL
  std::uint32_t word_0c = 0;
  std::uint32_t header_size = 0;
  std::array<std::uint32_t, 6> words_14{};  // 0x14 to 0x28
  std::uint64_t offset_2c = 0;
  std::uint64_t offset_34 = 0;
  std::uint32_t word_3c = 0;
  std::uint32_t numsections = 0;
  std::array<std::uint32_t, 3> words_44{};  // 0x44, 0x48, 0x4C
  std::uint32_t section_map_id = 0;
  std::uint64_t section_map_addr = 0;  // the page map's system page is at this + 0x100
  std::uint32_t section_info_id = 0;
  std::uint32_t max_page_number = 0;
  std::array<std::uint32_t, 2> words_64{};  // 0x64, 0x68
};

// The words of an unmasked data-page header that the container reads.
struct DataPageHeader {
  std::uint32_t tag = 0;
  std::uint32_t section_number = 0;
  std::uint32_t data_size = 0;     // bytes of page data after the header
  std::uint32_t page_size = 0;     // bytes the page takes in the file, header included
  std::uint32_t start_offset = 0;  // where the page's bytes go in its section
};

// One page of the page map, with the file offset of its header.
struct PageMapEntry {
  std::int32_t page_number = 0;
  std::uint32_t size = 0;
  std::uint64_t file_offset = 0;
};

// One page of a section: where its decompressed bytes go in the section.
struct SectionPage {
  std::int32_t page_number = 0;
  std::uint32_t data_size = 0;
  std::uint64_t start_offset = 0;
};

// One section of the section-info page.
struct SectionDescriptor {
  std::uint64_t size = 0;
  std::uint32_t page_count = 0;
  std::uint32_t max_decompressed_size = 0;
  std::uint32_t compression = 0;  // 2: compressed
  std::uint32_t section_id = 0;
  std::uint32_t encrypted = 0;
  std::array<char, 64> name{};  // NUL-terminated within the 64
  std::vector<SectionPage> pages;
};

}  // namespace dwg
