// Small containers rebuilt from the samples: the same section names and
// layout, but few pages per section and few bytes per page, so that one
// seed decodes in well under a millisecond.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "dwg/container/container_reader.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2004_codecs.h"
#include "dwg/container/r2004_container.h"
#include "tests/fuzz/seeds/seed_writers.h"
#include "tests/support/r2004_test_image.h"
#include "tests/support/r2007_test_image.h"

namespace fuzz {

namespace {

using testsupport::Bytes;

// R2004: the first pages of each section, their stored bytes cut short.
constexpr std::size_t kR2004PagesPerSection = 2;
// Each copied page keeps at most this many of its stored bytes.
constexpr std::uint32_t kR2004StoredBytes = 4096;
// R2007: the first bytes of each section, cut into small pages.
constexpr std::size_t kR2007SectionBytes = 8192;
// With these sizes, each R2007 section keeps at most two pages.
constexpr std::size_t kR2007PageBytes = 4096;

bool is_r2004_family(dwg::DwgVersion version) {
  // Relies on the enum order, counting every version at or after r2010 as sharing R2004's paged
  // container.
  return version == dwg::DwgVersion::r2004 || version >= dwg::DwgVersion::r2010;
}

// A copy of a sample's R2004 container with few, short pages.
class R2004Copy {
 public:
  R2004Copy(const Sample& sample, const dwg::R2004Container& container)
      : file_(sample.bytes.data()), size_(sample.bytes.size()) {
    // emplace never overwrites, so the first page map entry for a page number gives the offset
    // used.
    for (const dwg::PageMapEntry& entry : container.page_map()) {
      pages_.emplace(entry.page_number, entry.file_offset);
    }
    // The copy keeps the sample's first six bytes as its version; the sample must hold at least
    // that many.
    image_.version.assign(sample.bytes.begin(), sample.bytes.begin() + 6);
    for (const dwg::SectionDescriptor& descriptor : container.section_descriptors()) {
      add_descriptor(descriptor);
    }
  }

  Bytes build() { return image_.build(); }

 private:
  void add_descriptor(const dwg::SectionDescriptor& descriptor) {
    testsupport::TestDescriptor copy;
    copy.max_decompressed_size = descriptor.max_decompressed_size;
    copy.compression = descriptor.compression;
    copy.section_id = descriptor.section_id;
    copy.name = descriptor.name.data();
    std::uint64_t end = 0;
    for (const dwg::SectionPage& page : descriptor.pages) {
      // Stops at two copied records; pages that add_page rejects do not count toward the limit.
      if (copy.records.size() == kR2004PagesPerSection) break;
      const std::optional<std::uint32_t> stored = add_page(page);
      if (!stored) continue;
      copy.records.push_back({page.page_number, *stored, page.start_offset});
      const bool compressed = descriptor.compression == dwg::kCompressedSection;
      // A compressed page is taken to reach its start plus max_decompressed_size, while other
      // pages reach their start plus the bytes kept. For example, an uncompressed page at 0 with
      // 10,000 stored bytes keeps 4,096, so end becomes 4,096.
      end = std::max(end,
                     page.start_offset + (compressed ? descriptor.max_decompressed_size : *stored));
    }
    copy.page_count = static_cast<std::uint32_t>(copy.records.size());
    // The size shrinks to what the copied pages cover and never grows past the original size.
    copy.size = std::min(descriptor.size, end);
    image_.descriptors.push_back(copy);
  }

  // The page's stored bytes, cut short, as a page of the copy; their count.
  std::optional<std::uint32_t> add_page(const dwg::SectionPage& page) {
    const auto found = pages_.find(page.page_number);
    // Pages missing from the page map, or whose header would run past the file, are not copied.
    if (found == pages_.end()) return std::nullopt;
    const std::uint64_t at = found->second;
    if (!dwg::fits_in_file(at, dwg::kDataPageHeaderSize, size_)) return std::nullopt;
    const dwg::DataPageHeader header = dwg::read_data_page_header(file_, at);
    const std::uint64_t data = at + dwg::kDataPageHeaderSize;
    // The tag must match, the data must be non-empty, and the data must lie inside the file.
    if (header.tag != dwg::kDataPageTag || header.data_size == 0 ||
        !dwg::fits_in_file(data, header.data_size, size_)) {
      return std::nullopt;
    }
    // 10,000 stored bytes keep 4,096, while 300 keep all 300.
    const std::uint32_t kept = std::min(header.data_size, kR2004StoredBytes);
    testsupport::TestPage copy;
    copy.number = page.page_number;
    copy.section_number = header.section_number;
    copy.stored.assign(file_ + data, file_ + data + kept);
    copy.start_offset = page.start_offset;
    image_.pages.push_back(std::move(copy));
    return kept;
  }

  const std::uint8_t* file_;
  std::uint64_t size_;
  std::unordered_map<std::int32_t, std::uint64_t> pages_;  // first entry of each number
  testsupport::R2004TestImage image_;
};

std::optional<Bytes> r2004_seed(const Sample& sample) {
  const std::uint8_t* data = sample.bytes.data();
  const std::size_t size = sample.bytes.size();
  dwg::R2004Container container;
  // All three reads must succeed, in this order, because R2004Copy uses both the page map and the
  // section descriptors they fill in.
  if (!container.read_r2004_file_header(data, size).ok() ||
      !container.read_page_map(data, size).ok() ||
      !container.read_section_info_page(data, size).ok()) {
    return std::nullopt;
  }
  return R2004Copy(sample, container).build();
}

void add_r2007_section(testsupport::R2007TestImage& image, const std::string& name,
                       const dwg::ByteVector& content) {
  testsupport::R2007TestSection section;
  section.name = name;
  // 10,000 content bytes are cut to 8,192, giving pages [0,4096) and [4096,8192); 5,000 give
  // [0,4096) and [4096,5000); empty content gives no pages, and the section is left out.
  const std::size_t kept = std::min(content.size(), kR2007SectionBytes);
  for (std::size_t start = 0; start < kept; start += kR2007PageBytes) {
    const std::size_t end = std::min(kept, start + kR2007PageBytes);
    section.pages.emplace_back(content.begin() + static_cast<long>(start),
                               content.begin() + static_cast<long>(end));
  }
  if (!section.pages.empty()) image.sections.push_back(std::move(section));
}

std::optional<Bytes> r2007_seed(const Sample& sample) {
  dwg::DwgContainerReader reader(dwg::DwgVersion::r2007);
  dwg::DwgSections sections;
  // Only a full decode of the sample yields a seed; the decoded section contents are then
  // re-packed.
  if (!reader.decode(sample.bytes.data(), sample.bytes.size(), sections).ok()) return std::nullopt;
  testsupport::R2007TestImage image;
  // The four main sections go in under fixed names, followed by each aux section under its own
  // name.
  add_r2007_section(image, "AcDb:Header", sections.header_vars);
  add_r2007_section(image, "AcDb:Classes", sections.classes);
  add_r2007_section(image, "AcDb:Handles", sections.object_map);
  add_r2007_section(image, "AcDb:AcDbObjects", sections.object_data);
  for (const dwg::AuxSection& aux : sections.aux_sections) {
    add_r2007_section(image, aux.name, aux.bytes);
  }
  // No seed is made when every section was empty.
  if (image.sections.empty()) return std::nullopt;
  return image.build();
}

}  // namespace

void write_r2004_seeds(const std::vector<Sample>& samples, SeedFolder& folder) {
  for (const Sample& sample : samples) {
    // Only R2004-family samples are used, and a sample whose container cannot be read adds
    // nothing.
    if (!is_r2004_family(sample.version)) continue;
    if (const auto seed = r2004_seed(sample)) folder.add(*seed);
  }
}

void write_r2007_seeds(const std::vector<Sample>& samples, SeedFolder& folder) {
  for (const Sample& sample : samples) {
    // Only R2007 samples are used, and a sample that fails to decode adds nothing.
    if (sample.version != dwg::DwgVersion::r2007) continue;
    if (const auto seed = r2007_seed(sample)) folder.add(*seed);
  }
}

}  // namespace fuzz
