#include "dwg/container/r2004_container.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/debug_log.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2004_codecs.h"
#include "dwg/container/r2004_layout.h"
#include "dwg/container/r2004_sections.h"

namespace dwg {

namespace {

constexpr std::size_t kR2004MinFileSize = 236;
constexpr std::size_t kFileHeaderOffset = 0x80;
constexpr std::size_t kFileHeaderSize = 108;
constexpr std::uint64_t kPageMapHeaderOffset = 0x100;
constexpr std::uint64_t kPageMapDataOffset = 0x114;
constexpr std::uint64_t kMinSpaceAfterMapAddress = 276;
constexpr std::uint32_t kMaxNumSections = 100000;
constexpr std::size_t kPageMapEntrySize = 8;
// A gap (negative page number) carries four more words after its size.
constexpr std::size_t kGapEntryExtra = 16;
// The smallest page the file can hold: a data page's header alone.
constexpr std::uint64_t kMinPageBytes = 32;
// Bytes of the section-info header and of one descriptor before its pages,
// and of one page record.
constexpr std::uint64_t kSectionInfoHeaderBytes = 20;
constexpr std::uint64_t kDescriptorBytes = 96;
constexpr std::uint64_t kPageRecordBytes = 16;
// Decompressed bytes of one data page of a compressed section.
constexpr std::uint32_t kDataPageDecompressedSize = 0x7400;

struct SystemPageHeader {
  std::uint32_t tag = 0;
  std::uint32_t decompressed_size = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t compression_type = 0;
};

SystemPageHeader read_system_page_header(const std::uint8_t* p) {
  return SystemPageHeader{load_u32_le(p), load_u32_le(p + 4), load_u32_le(p + 8),
                          load_u32_le(p + 12)};
}

// The sections the drawing is read from carry the same numbers in every
// file of the family; the others are named by their number.
void name_rebuilt_section(SectionDescriptor& desc) {
  constexpr struct {
    std::uint32_t number;
    const char* name;
  } kFixedSections[] = {
      {1, "AcDb:Header"}, {3, "AcDb:Classes"}, {4, "AcDb:Handles"}, {7, "AcDb:AcDbObjects"}};
  for (const auto& fixed : kFixedSections) {
    if (fixed.number == desc.section_id) {
      std::snprintf(desc.name.data(), desc.name.size(), "%s", fixed.name);
      return;
    }
  }
  std::snprintf(desc.name.data(), desc.name.size(), "Section_%d",
                static_cast<int>(desc.section_id));
}

// Whether a page (numbered 0 or more) advances the page map's running
// offset: one above the highest number takes no room in the file, the next
// page starts where it does.
bool takes_room(std::int32_t number, std::uint32_t max_page_number) {
  return static_cast<std::uint32_t>(number) <= max_page_number;
}

// The header of the data page at a page-map entry, when the scan can take
// it: a page of a section whose data lies within the room the page map
// gives it, so that no byte of the file is read for two pages.
std::optional<DataPageHeader> scanned_page(const PageMapEntry& entry, std::uint32_t max_page_number,
                                           const std::uint8_t* data, std::size_t size) {
  if (!takes_room(entry.page_number, max_page_number) ||
      !fits_in_file(entry.file_offset, kDataPageHeaderSize, size)) {
    return std::nullopt;
  }
  const DataPageHeader page = read_data_page_header(data, entry.file_offset);
  if (page.tag != kDataPageTag || page.section_number == 0 || page.data_size == 0 ||
      page.data_size > size || kDataPageHeaderSize + std::uint64_t{page.data_size} > entry.size) {
    return std::nullopt;
  }
  return page;
}

// A section rebuilt from its pages, listed by start offset.
SectionDescriptor rebuilt_descriptor(std::uint32_t number,
                                     const std::map<std::uint64_t, SectionPage>& pages) {
  SectionDescriptor desc;
  desc.section_id = number;
  desc.compression = kCompressedSection;
  desc.max_decompressed_size = kDataPageDecompressedSize;
  name_rebuilt_section(desc);
  for (const auto& [start, page] : pages) desc.pages.push_back(page);
  desc.page_count = static_cast<std::uint32_t>(desc.pages.size());
  // The decompressed sizes are not in the page headers: the section is
  // taken as long as its pages can be.
  desc.size = std::uint64_t{desc.max_decompressed_size} * desc.page_count;
  return desc;
}

// Consecutive little-endian words of the file header.
template <std::size_t N>
void load_words(const std::uint8_t* p, std::array<std::uint32_t, N>& words) {
  for (std::size_t i = 0; i < N; ++i) words[i] = load_u32_le(p + 4 * i);
}

// Decompresses a system page, never to more than its bytes can produce nor
// to more than `limit`, the most its content can use.
DecompressResult decompress_system_page(const std::uint8_t* src, std::uint32_t compressed,
                                        std::uint32_t declared, std::uint64_t limit) {
  const std::size_t expected = static_cast<std::size_t>(
      std::min<std::uint64_t>({declared, r2004_output_bound(compressed), limit}));
  return decompress_r2004(src, compressed, expected);
}

// The most pages a file of `size` bytes can hold.
std::uint64_t max_pages(std::size_t size) {
  return size / kMinPageBytes;
}

}  // namespace

DwgStatus R2004Container::decode_r2004(const std::uint8_t* data, std::size_t size,
                                       DwgSections& sections) {
  sections = DwgSections{};
  DwgStatus status = read_r2004_file_header(data, size);
  if (!status.ok()) return status;

  const R2004FileHeader& header = file_header_;
  if (header.header_size != kFileHeaderSize || header.section_map_addr == 0 ||
      !fits_in_file(header.section_map_addr, kMinSpaceAfterMapAddress, size) ||
      header.numsections >= kMaxNumSections) {
    return make_status(kStatusInvalidStructure,
                       "DWG section-page header metadata failed boundary validation");
  }

  status = read_page_map(data, size);
  if (!status.ok()) return status;

  if (!read_section_info_page(data, size).ok()) {
    status = scan_page_headers(data, size);
    if (!status.ok()) return status;
  }

  return assemble_sections(*this, data, size, sections, page_loss_);
}

DwgStatus R2004Container::read_r2004_file_header(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < kR2004MinFileSize) {
    return make_status(kStatusInvalidStructure, "DWG data too small for R2004 header");
  }
  std::uint8_t plain[kFileHeaderSize];
  unmask_r2004_header(data + kFileHeaderOffset, plain, kFileHeaderSize);

  R2004FileHeader& h = file_header_;
  h = R2004FileHeader{};
  std::copy(plain, plain + 12, h.header_id.begin());
  h.word_0c = load_u32_le(plain + 0x0C);
  h.header_size = load_u32_le(plain + 0x10);
  load_words(plain + 0x14, h.words_14);
  h.offset_2c = load_u48_le(plain + 0x2C);
  h.offset_34 = load_u48_le(plain + 0x34);
  h.word_3c = load_u32_le(plain + 0x3C);
  h.numsections = load_u32_le(plain + 0x40);
  load_words(plain + 0x44, h.words_44);
  h.section_map_id = load_u32_le(plain + 0x50);
  h.section_map_addr = load_u48_le(plain + 0x54);
  h.section_info_id = load_u32_le(plain + 0x5C);
  h.max_page_number = load_u32_le(plain + 0x60);
  load_words(plain + 0x64, h.words_64);

  debug_log(
      "[DWG] header_id='%.12s' header_size=%u section_map_id=%u section_map_addr=0x%llx "
      "section_info_id=%d numsections=%u\n",
      h.header_id.data(), h.header_size, h.section_map_id,
      static_cast<unsigned long long>(h.section_map_addr), static_cast<int>(h.section_info_id),
      h.numsections);
  return {};
}

DwgStatus R2004Container::read_page_map(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t address = file_header_.section_map_addr;
  if (!fits_in_file(address, kPageMapDataOffset, size)) {
    return make_status(kStatusInvalidStructure, "Section page map out of bounds");
  }
  const SystemPageHeader header = read_system_page_header(data + address + kPageMapHeaderOffset);
  debug_log("[DWG] page_map_header: section_type=0x%08X decomp=%u comp=%u type=%u\n", header.tag,
            header.decompressed_size, header.compressed_size, header.compression_type);
  if (header.tag != kPageMapTag) {
    return make_status(kStatusInvalidStructure, "Invalid section page map tag");
  }
  if (header.compressed_size == 0 || header.decompressed_size == 0) {
    return make_status(kStatusInvalidStructure, "Invalid page map sizes");
  }
  const std::uint64_t payload = address + kPageMapDataOffset;
  if (!fits_in_file(payload, header.compressed_size, size)) {
    return make_status(kStatusInvalidStructure, "Page map data extends beyond file");
  }
  // Every entry may be a gap, the longest entry.
  const std::uint64_t entries = max_pages(size);
  const DecompressResult map =
      decompress_system_page(data + payload, header.compressed_size, header.decompressed_size,
                             entries * (kPageMapEntrySize + kGapEntryExtra));
  if (map.produced == 0) {
    return make_status(kStatusMissingData, "Failed to decompress section page map");
  }

  page_map_.clear();
  std::uint64_t running = kPageMapHeaderOffset;
  const std::size_t length = map.bytes.size();
  for (std::size_t pos = 0; length - pos >= kPageMapEntrySize && page_map_.size() < entries;) {
    PageMapEntry entry;
    entry.page_number = static_cast<std::int32_t>(load_u32_le(map.bytes.data() + pos));
    entry.size = load_u32_le(map.bytes.data() + pos + 4);
    entry.file_offset = running;
    pos += kPageMapEntrySize;
    if (entry.page_number < 0) {
      // A gap: free space in the file, so it advances the offset as well.
      if (length - pos < kGapEntryExtra) break;
      pos += kGapEntryExtra;
      running += entry.size;
    } else if (takes_room(entry.page_number, file_header_.max_page_number)) {
      running += entry.size;
    }
    page_map_.push_back(entry);
  }
  debug_log("[DWG] page_map: %zu entries\n", page_map_.size());
  return {};
}

DwgStatus R2004Container::read_section_info_page(const std::uint8_t* data, std::size_t size) {
  const auto found = std::find_if(page_map_.begin(), page_map_.end(), [&](const PageMapEntry& e) {
    return e.page_number == static_cast<std::int32_t>(file_header_.section_info_id);
  });
  if (found == page_map_.end()) {
    return make_status(kStatusInvalidStructure, "Section info page not found in page map");
  }
  const std::uint64_t offset = found->file_offset;
  if (!fits_in_file(offset, kSystemPageHeaderSize, size)) {
    return make_status(kStatusInvalidStructure, "Section info page out of bounds");
  }
  const SystemPageHeader header = read_system_page_header(data + offset);
  debug_log("[DWG] section_info page: offset=0x%llx tag=0x%08X decomp=%u comp=%u type=%u\n",
            static_cast<unsigned long long>(offset), header.tag, header.decompressed_size,
            header.compressed_size, header.compression_type);

  std::uint64_t payload = 0;
  std::uint32_t compressed = 0;
  std::uint32_t declared = 0;
  if (header.tag == kSectionInfoTag) {
    if (header.compressed_size == 0 || header.decompressed_size == 0) {
      return make_status(kStatusInvalidStructure, "Invalid section info sizes");
    }
    payload = offset + kSystemPageHeaderSize;
    compressed = header.compressed_size;
    declared = header.decompressed_size;
  } else {
    if (!fits_in_file(offset, kDataPageHeaderSize, size)) {
      return make_status(kStatusInvalidStructure,
                         "Section info page out of bounds for encrypted header");
    }
    const DataPageHeader page = read_data_page_header(data, offset);
    debug_log(
        "[DWG] section_info encrypted page: page_type=0x%08X sec_type=%u data_size=%u "
        "decomp=%u\n",
        page.tag, page.section_number, page.data_size, page.page_size);
    if (page.tag != kDataPageTag) {
      return make_status(kStatusInvalidStructure, "Section info page has invalid encrypted header");
    }
    if (page.data_size == 0 || page.page_size == 0) {
      return make_status(kStatusInvalidStructure, "Invalid section info page sizes");
    }
    payload = offset + kDataPageHeaderSize;
    compressed = page.data_size;
    declared = page.page_size;
  }
  if (!fits_in_file(payload, compressed, size)) {
    return make_status(kStatusInvalidStructure, "Section info data extends beyond file");
  }
  // Each page of the file belongs to one section at most.
  const std::uint64_t limit = kSectionInfoHeaderBytes + kMaxSectionDescriptors * kDescriptorBytes +
                              page_map_.size() * kPageRecordBytes;
  DecompressResult info = decompress_system_page(data + payload, compressed, declared, limit);
  if (info.produced == 0) {
    return make_status(kStatusMissingData, "Failed to decompress section info");
  }
  return parse_section_info(std::move(info.bytes));
}

DwgStatus R2004Container::parse_section_info(ByteVector payload) {
  BitReader reader(payload.data(), payload.size());
  const std::uint32_t num_desc = reader.read_rl();
  const std::uint32_t compressed = reader.read_rl();
  const std::uint32_t max_size = reader.read_rl();
  const std::uint32_t encrypted = reader.read_rl();
  reader.read_rl();
  debug_log("[DWG] section_info: num_desc=%u compressed=%u max_size=%u encrypted=%u\n", num_desc,
            compressed, max_size, encrypted);

  section_descriptors_.clear();
  const std::uint32_t count = std::min(num_desc, kMaxSectionDescriptors);
  for (std::uint32_t index = 0; index < count && !reader.has_error(); ++index) {
    SectionDescriptor desc;
    const std::uint64_t low = reader.read_rl();
    const std::uint64_t high = reader.read_rl();
    desc.size = low | (high << 32);
    desc.page_count = reader.read_rl();
    desc.max_decompressed_size = reader.read_rl();
    reader.read_rl();
    desc.compression = reader.read_rl();
    desc.section_id = reader.read_rl();
    desc.encrypted = reader.read_rl();
    for (std::size_t i = 0; i < desc.name.size() && !reader.has_error(); ++i) {
      desc.name[i] = static_cast<char>(reader.read_rc());
    }
    desc.name.back() = '\0';

    if (desc.page_count > kMaxPagesPerSection) {
      // Its page records cannot be skipped safely: the rest of the list is
      // unreadable, so the descriptors read so far are all there is.
      debug_log("[DWG] WARNING: section '%s' has too many pages (%u), skipping\n", desc.name.data(),
                desc.page_count);
      break;
    }
    debug_log(
        "[DWG] section_info[%u]: name='%.64s' pages=%u size=%llu compressed=%u encrypted=%u "
        "max_decomp=%u type=%u\n",
        index, desc.name.data(), desc.page_count, static_cast<unsigned long long>(desc.size),
        desc.compression, desc.encrypted, desc.max_decompressed_size, desc.section_id);
    for (std::uint32_t p = 0; p < desc.page_count && !reader.has_error(); ++p) {
      SectionPage page;
      page.page_number = static_cast<std::int32_t>(reader.read_rl());
      page.data_size = reader.read_rl();
      const std::uint64_t start_low = reader.read_rl();
      const std::uint64_t start_high = reader.read_rl();
      page.start_offset = start_low | (start_high << 32);
      if (!reader.has_error()) desc.pages.push_back(page);
    }
    section_descriptors_.push_back(std::move(desc));
  }
  if (section_descriptors_.empty()) {
    return make_status(kStatusMissingData, "No section descriptors found");
  }
  return {};
}

DwgStatus R2004Container::scan_page_headers(const std::uint8_t* data, std::size_t size) {
  debug_log("[DWG] WARNING: section info failed, trying page header scan fallback\n");
  if (page_map_.empty()) {
    return make_status(kStatusInvalidStructure, "No page map entries for fallback");
  }
  // The page map tells where every page's header is; the data pages among
  // them name their section and their place in it. Pages are listed by that
  // place, as the section info lists them, not by their place in the file.
  std::map<std::uint32_t, std::map<std::uint64_t, SectionPage>> by_section;
  std::unordered_set<std::int32_t> seen;
  for (const PageMapEntry& entry : page_map_) {
    // Sections are built from the first entry of a number: later ones are
    // never read.
    if (entry.page_number <= 0 || !seen.insert(entry.page_number).second) continue;
    const std::optional<DataPageHeader> page =
        scanned_page(entry, file_header_.max_page_number, data, size);
    if (!page) continue;
    // Of two pages at one place in a section, the first in the file is kept.
    by_section[page->section_number].try_emplace(
        page->start_offset, SectionPage{entry.page_number, page->data_size, page->start_offset});
  }

  section_descriptors_.clear();
  for (const auto& [number, pages] : by_section) {
    section_descriptors_.push_back(rebuilt_descriptor(number, pages));
  }
  if (section_descriptors_.empty()) {
    return make_status(kStatusMissingData, "Fallback: no sections found");
  }
  debug_log("[DWG] fallback: found %zu sections\n", section_descriptors_.size());
  return {};
}

}  // namespace dwg
