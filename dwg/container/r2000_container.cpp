/*
 * Splits an R2000 file image into its sections by the locator table near the start of the file.
 * Each locator record gives a section number, a file offset and a length; the header variables,
 * classes and object map are copied out, and the bytes between the end of the classes and the
 * start of the object map become the object data. The object data is taken last because it may
 * take over the file image itself.
 */
#include <array>

#include "cad/huge_pages.h"
#include "dwg/bits/debug_log.h"
#include "dwg/container/container_reader.h"
#include "dwg/container/file_bytes.h"

namespace dwg {

namespace {

constexpr std::size_t kR2000MinFileSize = 256;
constexpr std::size_t kLocatorCountOffset = 0x15;
constexpr std::size_t kLocatorRecordsOffset = 0x19;
constexpr std::size_t kLocatorRecordSize = 9;
constexpr std::uint32_t kMaxLocatorRecords = 64;

enum LocatorSection : std::uint8_t { kHeaderVars = 0, kClasses = 1, kObjectMap = 2 };

struct SectionSpan {
  bool seen = false;
  std::uint64_t seeker = 0;
  std::uint64_t size = 0;

  std::uint64_t end() const { return seeker + size; }
};

ByteVector copy_span(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end) {
  ByteVector bytes;
  bytes.reserve(end - begin);
  // The hint is given for the reserved buffer before the bytes are copied into it.
  cad::advise_huge_pages(bytes.data(), end - begin);
  bytes.assign(data + begin, data + end);
  return bytes;
}

// The span of an image that may be given up: the image itself cut down to
// it, else a copy.
ByteVector take_span(ByteVector* image, const std::uint8_t* data, std::uint64_t begin,
                     std::uint64_t end) {
  // The image can be cut down only when `data` points at its own bytes; otherwise the span is
  // copied.
  if (image == nullptr || image->data() != data) return copy_span(data, begin, end);
  // Cutting the tail first and then erasing the head leaves exactly [begin, end): with begin 0x200
  // and end 0x5000, 0x5000 bytes remain and the first 0x200 are erased.
  image->resize(static_cast<std::size_t>(end));
  image->erase(image->begin(), image->begin() + static_cast<std::ptrdiff_t>(begin));
  return std::move(*image);
}

}  // namespace

DwgStatus DwgContainerReader::decode_r2000(const std::uint8_t* data, std::size_t size,
                                           DwgSections& sections) {
  if (data == nullptr || size < kR2000MinFileSize) {
    return make_status(kStatusInvalidStructure, "DWG data too small for R2000 sections");
  }
  const std::uint32_t count = load_u32_le(data + kLocatorCountOffset);
  // Holding the count within 1 to 64 keeps the size product small and the record loop inside the
  // checked bytes.
  if (count < 1 || count > kMaxLocatorRecords ||
      size < 43 + kLocatorRecordSize * static_cast<std::size_t>(count)) {
    return make_status(kStatusInvalidStructure, "R2000: invalid section locator table");
  }

  std::array<SectionSpan, 3> spans{};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* record = data + kLocatorRecordsOffset + kLocatorRecordSize * i;
    const std::uint8_t number = record[0];
    const std::uint64_t seeker = load_u32_le(record + 1);
    const std::uint64_t length = load_u32_le(record + 5);
    // Every record must lie in the file, even one whose number is not used.
    if (!fits_in_file(seeker, length, size)) {
      return make_status(kStatusInvalidStructure, "R2000: section outside file");
    }
    // Numbers from 3 up are ignored; a repeated number overwrites, so its last record wins.
    if (number < spans.size()) spans[number] = SectionSpan{true, seeker, length};
  }

  const SectionSpan& header = spans[kHeaderVars];
  const SectionSpan& classes = spans[kClasses];
  const SectionSpan& map = spans[kObjectMap];
  // The object map must start at or after the end of the classes, so the object data span below is
  // never negative.
  if (!header.seen || !classes.seen || !map.seen || map.seeker < classes.end()) {
    return make_status(kStatusInvalidStructure, "R2000: required sections missing or unordered");
  }

  sections = DwgSections{};
  sections.header_vars = copy_span(data, header.seeker, header.end());
  sections.classes = copy_span(data, classes.seeker, classes.end());
  sections.object_map = copy_span(data, map.seeker, map.end());
  // The file offset where the object data starts; parse_object_map subtracts it from map offsets
  // of R2000 and older.
  sections.object_data_base = classes.end();
  // Last: the file image may become the object data.
  sections.object_data = take_span(image, data, classes.end(), map.seeker);
  // The whole object data is one region.
  sections.data_regions.push_back(DataRegion{0, sections.object_data.size()});

  debug_log("[R2000] Locator records=%u, object_data=%zu bytes\n", count,
            sections.object_data.size());
  return {};
}

}  // namespace dwg
