/*
 * Reads an R2007 container in a fixed chain. The interleaved file header is deinterleaved and,
 * unless its stored length is negative, R21-decompressed; its fields locate the page map, a system
 * page decoded into entries of page id, size and running offset; the page map then locates the
 * section map, whose records name each section and list its pages. read_r2007_maps stops at the
 * first failing step after adding one diagnostic for it. decode_r2007 then decodes every listed
 * section under one shared byte budget and files the bytes into DwgSections by name. System-page
 * offsets are relative to kR2007PageBase.
 */
#include "dwg/container/r2007_container.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "dwg/bits/debug_log.h"
#include "dwg/container/container_reader.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2007_codecs.h"
#include "dwg/container/r2007_sections.h"

namespace dwg {

namespace {

// The header page lies 0x80 bytes into the file, and its 0x3D8 bytes are read as three interleaved
// 239-byte codewords.
constexpr std::size_t kHeaderPageOffset = 0x80;
constexpr std::size_t kHeaderPageSize = 0x3D8;
constexpr std::uint64_t kHeaderCodewords = 3;
// The decoded header has a 32-byte prefix with a signed 32-bit payload length at byte 24, followed
// by the payload, which expands to 0x110 bytes.
constexpr std::size_t kHeaderPrefix = 32;
constexpr std::size_t kHeaderLengthAt = 24;
constexpr std::size_t kHeaderPayload = 0x110;
// The header_size field must equal this value for the header to be accepted.
constexpr std::uint64_t kHeaderSize = 0x70;
// Page-map entries are two int64 values, section records take 64 bytes before their name, and each
// page record holds seven 64-bit fields.
constexpr std::size_t kPageEntrySize = 16;
constexpr std::size_t kSectionRecordSize = 64;
constexpr std::size_t kPageRecordSize = 56;
// Caps on a section's name bytes and page count, checked before anything is reserved.
constexpr std::uint64_t kMaxNameLength = 2048;
constexpr std::uint64_t kMaxSectionPages = 100000;
// These limit debug logging only and do not change parsing.
constexpr std::size_t kLoggedPageEntries = 32;
constexpr std::size_t kLoggedSectionPages = 4;

constexpr const char* kCategory = "Version gap";
constexpr const char* kFileArea = "File container";

std::int64_t read_i64_le(const std::uint8_t* p) {
  return static_cast<std::int64_t>(read_u64_le(p));
}

std::int32_t read_i32_le(const std::uint8_t* p) {
  return static_cast<std::int32_t>(load_u32_le(p));
}

// Each file fault counts 1 and is filed under the version-gap category and the file-container
// area.
void add_file_fault(DwgContainerReader& reader, const char* code, const char* message) {
  reader.add_diagnostic(code, kCategory, message, 1, kFileArea);
}

void add_header_fault(DwgContainerReader& reader, const char* message) {
  add_file_fault(reader, "dwg_r2007_header_decode_failed", message);
}

// The 0x110 bytes of the file header, or nothing after a diagnostic.
std::optional<ByteVector> read_header_payload(DwgContainerReader& reader,
                                              const std::uint8_t* data) {
  // Three codewords of 239 data bytes yield at most 717 bytes.
  const ByteVector block = deinterleave_rs_blocks(data + kHeaderPageOffset, kHeaderPageSize,
                                                  kHeaderCodewords, kSystemCodewordData);
  if (block.size() < kHeaderPrefix) {
    add_header_fault(reader,
                     "R2007 file header systematic bytes could not be recovered from the "
                     "interleaved header page.");
    return std::nullopt;
  }
  // A negative stored length marks an uncompressed payload of that magnitude; a positive one is
  // the compressed length.
  const std::int32_t stored = read_i32_le(block.data() + kHeaderLengthAt);
  const std::uint64_t length = magnitude(stored);
  // Rejects zero and any length past the bytes that follow the 32-byte prefix.
  if (length == 0 || length > block.size() - kHeaderPrefix) {
    add_header_fault(reader,
                     "R2007 file header payload length is outside the decoded header page.");
    return std::nullopt;
  }
  const std::uint8_t* payload = block.data() + kHeaderPrefix;
  // A stored payload is copied as it is and may be shorter than 0x110, which the next check
  // rejects; decompression always yields exactly 0x110 bytes.
  ByteVector header = stored < 0 ? ByteVector(payload, payload + length)
                                 : decompress_r21(payload, length, kHeaderPayload);
  if (header.size() < kHeaderPayload) {
    add_header_fault(reader,
                     "R2007 file header R21 decompression did not produce the expected 0x110 "
                     "bytes.");
    return std::nullopt;
  }
  return header;
}

// Reads fields at fixed offsets of the payload, up to byte 0xE0, which the 0x110-byte payload from
// read_header_payload covers.
R2007FileHeader parse_header_fields(const ByteVector& bytes) {
  const std::uint8_t* p = bytes.data();
  R2007FileHeader h;
  h.header_size = read_u64_le(p + 0x00);
  h.file = read_u64_le(p + 0x08);
  h.pm_corr = read_u64_le(p + 0x18);
  h.pages_map_off = read_u64_le(p + 0x38);
  h.pages_map_id = read_u64_le(p + 0x40);
  h.pm_comp = read_u64_le(p + 0x50);
  h.pm_un = read_u64_le(p + 0x58);
  h.pages = read_u64_le(p + 0x60);
  h.max_id = read_u64_le(p + 0x68);
  h.sections = read_u64_le(p + 0xA0);
  h.sm_comp = read_u64_le(p + 0xB0);
  h.section_map_id = read_u64_le(p + 0xC0);
  h.sm_un = read_u64_le(p + 0xC8);
  h.sm_corr = read_u64_le(p + 0xD8);
  return h;
}

void log_header(const R2007FileHeader& h) {
  using ull = unsigned long long;
  // pages_map_off is logged as an absolute file offset by adding the page base.
  debug_log(
      "[DWG] R2007 header: file=%llu pages_map_off=0x%llx pages_map_id=%llu pages=%llu "
      "max_id=%llu sections=%llu section_map_id=%llu pm_comp=%llu pm_un=%llu pm_corr=%llu "
      "sm_comp=%llu sm_un=%llu sm_corr=%llu\n",
      static_cast<ull>(h.file), static_cast<ull>(h.pages_map_off + kR2007PageBase),
      static_cast<ull>(h.pages_map_id), static_cast<ull>(h.pages), static_cast<ull>(h.max_id),
      static_cast<ull>(h.sections), static_cast<ull>(h.section_map_id), static_cast<ull>(h.pm_comp),
      static_cast<ull>(h.pm_un), static_cast<ull>(h.pm_corr), static_cast<ull>(h.sm_comp),
      static_cast<ull>(h.sm_un), static_cast<ull>(h.sm_corr));
}

// Both maps need nonzero compressed and decompressed sizes; the correction factors may be zero,
// which decode_r2007_system_page accepts.
bool header_is_plausible(const R2007FileHeader& h) {
  return h.header_size == kHeaderSize && h.pm_comp != 0 && h.pm_un != 0 && h.sm_comp != 0 &&
         h.sm_un != 0;
}

// The system page that starts `relative` bytes after the page base and takes
// the encoded size of `decompressed` bytes; nothing when it leaves the file.
std::optional<std::uint64_t> system_page_offset(std::uint64_t relative, std::uint64_t decompressed,
                                                std::size_t size) {
  // The base is tested against the file before it is added, then the page's encoded size is tested
  // from the resulting offset.
  if (!fits_in_file(relative, kR2007PageBase, size)) return std::nullopt;
  const std::uint64_t offset = relative + kR2007PageBase;
  if (!fits_in_file(offset, rs_block_size(decompressed), size)) return std::nullopt;
  return offset;
}

// The decoded section map from its page; nothing when the page leaves the
// file, empty when it does not decode.
std::optional<ByteVector> read_section_map(const R2007FileHeader& header,
                                           const R2007PageEntry& entry, const std::uint8_t* data,
                                           std::size_t size) {
  debug_log(
      "[DWG] R2007 section map page record id=%lld size=%llu rel_off=0x%llx "
      "expected_sys_page=%zu\n",
      static_cast<long long>(entry.page_id), static_cast<unsigned long long>(entry.size),
      static_cast<unsigned long long>(entry.offset),
      static_cast<std::size_t>(rs_block_size(header.sm_un)));
  // The page's extent comes from the section map's decompressed size, not from the page entry's
  // own size.
  const std::optional<std::uint64_t> at = system_page_offset(entry.offset, header.sm_un, size);
  if (!at) return std::nullopt;
  // Decoding may read up to the end of the file. A failed decode gives an empty map, which
  // parse_r2007_section_map turns into no sections.
  ByteVector map = decode_r2007_system_page(data + *at, size - *at, header.sm_comp, header.sm_un,
                                            header.sm_corr);
  // Missing bytes are logged as zero.
  const auto byte = [&](std::size_t i) { return i < map.size() ? map[i] : 0u; };
  debug_log(
      "[DWG] R2007 section map page offset=0x%llx decoded bytes=%zu first=%02x %02x %02x %02x\n",
      static_cast<unsigned long long>(*at), map.size(), byte(0), byte(1), byte(2), byte(3));
  return map;
}

// The name's ASCII characters; other units and NUL units are dropped.
std::string section_name(const std::uint8_t* p, std::uint64_t length) {
  // Reads little-endian 16-bit units and ignores an odd trailing byte. Example: length 6 holding
  // units 'A', 0x00E9 and 0 gives "A".
  std::string name;
  for (std::uint64_t i = 0; i + 1 < length; i += 2) {
    const unsigned unit = p[i] | (p[i + 1] << 8);
    if (unit != 0 && unit < 0x80) name += static_cast<char>(unit);
  }
  return name;
}

// Seven 64-bit fields at 8-byte steps.
R2007SectionPage read_section_page(const std::uint8_t* p) {
  R2007SectionPage page;
  page.data_offset = read_u64_le(p);
  page.page_size = read_u64_le(p + 8);
  page.page_id = read_i64_le(p + 16);
  page.uncompressed_size = read_u64_le(p + 24);
  page.compressed_size = read_u64_le(p + 32);
  page.kept_5 = read_u64_le(p + 40);
  page.kept_6 = read_u64_le(p + 48);
  return page;
}

void log_section_page(const R2007Section& section, std::size_t index,
                      const R2007SectionPage& page) {
  using ull = unsigned long long;
  debug_log(
      "[DWG] R2007 section page name='%s' page=%llu id=%lld data_off=%llu page_size=%llu "
      "uncomp=%llu comp=%llu\n",
      section.name.c_str(), static_cast<ull>(index), static_cast<long long>(page.page_id),
      static_cast<ull>(page.data_offset), static_cast<ull>(page.page_size),
      static_cast<ull>(page.uncompressed_size), static_cast<ull>(page.compressed_size));
}

// Reads one record at `pos` and moves past it; false when the map ends.
bool read_section_record(const ByteVector& map, std::size_t& pos, R2007Section& section) {
  using ull = unsigned long long;
  // At least 64 bytes must remain at pos; parse_r2007_section_map checks this before each call.
  const std::uint8_t* p = map.data() + pos;
  section.data_size = read_u64_le(p);
  section.max_size = read_u64_le(p + 8);
  section.kept_2 = read_u64_le(p + 16);
  section.kept_3 = read_u64_le(p + 24);
  const std::uint64_t name_length = read_u64_le(p + 32);
  section.encoding = read_u64_le(p + 48);
  section.page_count = read_u64_le(p + 56);
  debug_log(
      "[DWG] R2007 section candidate off=%zu data=%llu max=%llu name_len=%llu enc=%llu "
      "pages=%llu\n",
      pos, static_cast<ull>(section.data_size), static_cast<ull>(section.max_size),
      static_cast<ull>(name_length), static_cast<ull>(section.encoding),
      static_cast<ull>(section.page_count));
  pos += kSectionRecordSize;
  // Both limits are checked against what remains after the fixed record, so pos plus name_length
  // never passes the map's end.
  if (name_length > kMaxNameLength || name_length > map.size() - pos) {
    debug_log("[DWG] R2007 section map stop: invalid name length=%llu off=%zu size=%zu\n",
              static_cast<ull>(name_length), pos, map.size());
    return false;
  }
  section.name = section_name(map.data() + pos, name_length);
  pos += static_cast<std::size_t>(name_length);
  // The page count must fit in the bytes left, at 56 per record, and stay within 100000 before
  // anything is reserved.
  if (section.page_count > kMaxSectionPages ||
      section.page_count > (map.size() - pos) / kPageRecordSize) {
    debug_log("[DWG] R2007 section map stop: invalid page count=%llu off=%zu size=%zu\n",
              static_cast<ull>(section.page_count), pos, map.size());
    return false;
  }
  // Only unnamed sections and names containing AcDb: log their first four pages.
  const bool logged = section.name.empty() || section.name.find("AcDb:") != std::string::npos;
  section.pages.reserve(static_cast<std::size_t>(section.page_count));
  for (std::size_t i = 0; i < section.page_count; ++i, pos += kPageRecordSize) {
    section.pages.push_back(read_section_page(map.data() + pos));
    if (logged && i < kLoggedSectionPages) log_section_page(section, i, section.pages.back());
  }
  return true;
}

// Files one decoded section into the store by its name.
void file_section(const R2007Section& section, const R2007PageMap& pages, ByteVector bytes,
                  DwgSections& sections) {
  // Names are matched by substring in this order, so a name holding several keys goes to the
  // first. Matched sections are stored even when empty; unmatched non-empty bytes become auxiliary
  // sections, and empty unmatched ones are dropped.
  const std::string& name = section.name;
  const auto has = [&](const char* needle) { return name.find(needle) != std::string::npos; };
  if (has("AcDb:Header")) {
    sections.header_vars = std::move(bytes);
  } else if (has("AcDb:Classes")) {
    sections.classes = std::move(bytes);
  } else if (has("AcDb:Handles")) {
    sections.object_map = std::move(bytes);
    // The section's max_size, clamped to 32 bits, becomes the object map's page size.
    sections.object_map_page_size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(section.max_size, 0xFFFFFFFF));
  } else if (has("AcDbObjects")) {
    sections.object_data = std::move(bytes);
    if (section.pages.empty()) return;
    // object_data_base becomes the absolute file offset of the section's first page, looked up by
    // its id's magnitude. It keeps its default when the section has no pages or the id is not in
    // the page map.
    const auto found = pages.find(magnitude(section.pages.front().page_id));
    if (found != pages.end()) sections.object_data_base = found->second.offset + kR2007PageBase;
  } else if (!bytes.empty()) {
    sections.aux_sections.push_back(AuxSection{name, std::move(bytes)});
  }
}

}  // namespace

// Two little-endian 32-bit halves, low half first.
std::uint64_t read_u64_le(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(load_u32_le(p)) | static_cast<std::uint64_t>(load_u32_le(p + 4))
                                                          << 32;
}

// Negating through unsigned arithmetic gives 2^63 for the most negative value without overflow.
std::uint64_t magnitude(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  return value < 0 ? ~bits + 1 : bits;
}

// Entries are an int64 size and an int64 id. Each page's offset is the sum of the positive sizes
// before it, so an entry with id 0 still advances the offset while a nonpositive size does not.
// Keys are id magnitudes, a repeated id keeps the last entry, and trailing bytes under 16 are
// ignored. Example: sizes 0x400 and 0x800 give offsets 0 and 0x400.
R2007PageMap parse_r2007_page_map(const ByteVector& payload) {
  R2007PageMap pages;
  std::uint64_t running = 0;
  // pos only grows while 16 bytes remain, so the subtraction cannot underflow.
  for (std::size_t pos = 0; payload.size() - pos >= kPageEntrySize; pos += kPageEntrySize) {
    const std::int64_t size = read_i64_le(payload.data() + pos);
    const std::int64_t id = read_i64_le(payload.data() + pos + 8);
    if (size > 0 && id != 0) {
      pages[magnitude(id)] = R2007PageEntry{id, size, running};
      if (pages.size() <= kLoggedPageEntries) {
        debug_log("[DWG] R2007 page id=%lld size=%lld offset=0x%llx\n", static_cast<long long>(id),
                  static_cast<long long>(size), static_cast<unsigned long long>(running));
      }
    }
    if (size > 0) running += static_cast<std::uint64_t>(size);
  }
  return pages;
}

std::vector<R2007Section> parse_r2007_section_map(const ByteVector& payload) {
  std::vector<R2007Section> kept;
  if (payload.size() < kSectionRecordSize) return kept;
  // Records are read until one fails its bounds or fewer than 64 bytes remain.
  for (std::size_t pos = 0; payload.size() - pos >= kSectionRecordSize;) {
    R2007Section section;
    if (!read_section_record(payload, pos, section)) break;
    // A record with no ASCII name is skipped, but its bytes have already been consumed.
    if (section.name.empty()) continue;
    debug_log("[DWG] R2007 section '%s' size=%llu pages=%llu enc=%llu max=%llu\n",
              section.name.c_str(), static_cast<unsigned long long>(section.data_size),
              static_cast<unsigned long long>(section.page_count),
              static_cast<unsigned long long>(section.encoding),
              static_cast<unsigned long long>(section.max_size));
    kept.push_back(std::move(section));
  }
  return kept;
}

// Negative counts become 0 before widening, and each diagnostic is tagged with this reader's
// version name and the R2007 container source.
void DwgContainerReader::add_diagnostic(const char* code, const char* category, const char* message,
                                        std::int32_t count, const char* area) {
  cad::Diagnostic diagnostic =
      cad::make_diagnostic(code, category, message, static_cast<std::uint64_t>(std::max(count, 0)),
                           version_display_name(version), area);
  diagnostic.source = "R2007 container";
  diagnostics.push_back(std::move(diagnostic));
}

std::optional<R2007Maps> read_r2007_maps(DwgContainerReader& reader, const std::uint8_t* data,
                                         std::size_t size) {
  const std::optional<ByteVector> payload = read_header_payload(reader, data);
  if (!payload) return std::nullopt;
  R2007Maps maps;
  maps.header = parse_header_fields(*payload);
  const R2007FileHeader& header = maps.header;
  log_header(header);
  if (!header_is_plausible(header)) {
    add_header_fault(reader,
                     "R2007 file header decoded, but required page/section map fields were "
                     "missing or implausible.");
    return std::nullopt;
  }

  // The page map's extent is the encoded size of its decompressed size.
  const std::optional<std::uint64_t> map_at =
      system_page_offset(header.pages_map_off, header.pm_un, size);
  if (!map_at) {
    add_file_fault(reader, "dwg_r2007_page_map_out_of_bounds",
                   "R2007 page map points outside the file stream.");
    return std::nullopt;
  }
  const ByteVector page_bytes = decode_r2007_system_page(
      data + *map_at, size - *map_at, header.pm_comp, header.pm_un, header.pm_corr);
  debug_log("[DWG] R2007 page map decoded bytes=%zu\n", page_bytes.size());
  if (page_bytes.empty()) {
    add_file_fault(reader, "dwg_r2007_page_map_decode_failed",
                   "R2007 system page decode for the page map did not produce usable data.");
    return std::nullopt;
  }
  maps.pages = parse_r2007_page_map(page_bytes);

  // Looked up among the page map's keys, which are id magnitudes.
  const auto map_page = maps.pages.find(header.section_map_id);
  if (map_page == maps.pages.end()) {
    add_file_fault(reader, "dwg_r2007_section_map_missing",
                   "R2007 page map decoded, but the section map page id was not present.");
    return std::nullopt;
  }
  const std::optional<ByteVector> map_bytes =
      read_section_map(header, map_page->second, data, size);
  if (!map_bytes) {
    add_file_fault(reader, "dwg_r2007_section_map_out_of_bounds",
                   "R2007 section map page points outside the file stream.");
    return std::nullopt;
  }
  maps.sections = parse_r2007_section_map(*map_bytes);
  debug_log("[DWG] R2007 sections decoded: %zu\n", maps.sections.size());
  if (maps.sections.empty()) {
    add_file_fault(reader, "dwg_r2007_section_map_decode_failed",
                   "R2007 section map decompressed, but no section descriptors were decoded.");
    return std::nullopt;
  }
  return maps;
}

DwgStatus DwgContainerReader::decode_r2007(const std::uint8_t* data, std::size_t size,
                                           DwgSections& sections) {
  // Data shorter than the page base is rejected before any header read.
  if (data == nullptr || size < kR2007PageBase) {
    return make_status(kStatusInvalidStructure, "DWG data too small for R2007 container");
  }
  const std::optional<R2007Maps> maps = read_r2007_maps(*this, data, size);
  // A failure here returns a default status and leaves sections as the caller passed them; the
  // reason is left in the diagnostics.
  if (!maps) return {};
  // The store is reset only once the maps have decoded.
  sections = DwgSections{};
  // All sections share one budget: the smaller of what the whole file could expand to and
  // section_byte_budget's limit for this size.
  const std::uint64_t budget = std::min(r21_output_bound(size), section_byte_budget(size));
  R2007SectionContext context{maps->pages, size, data, sections, budget, {}, {}};
  for (const R2007Section& record : maps->sections) {
    // Sections are decoded in map order, each charged to the shared context; a later section with
    // a matching name replaces an earlier one's bytes.
    file_section(record, maps->pages, decode_r2007_section(context, record), sections);
  }
  // This is reported with the section count whenever the maps decode, whatever the sections
  // yielded.
  add_diagnostic("dwg_r2007_container_decoded", kCategory,
                 "R2007/AC1021 R21 file header, page map, and section map were decoded without "
                 "external conversion. Reed-Solomon error correction and encrypted section "
                 "payloads remain provisional.",
                 cad::clamp_count(maps->sections.size()), kFileArea);
  add_page_loss(context.lost, "R2007 container");
  // Missing object data or object map adds a diagnostic, but the same default status is still
  // returned.
  if (sections.object_data.empty() || sections.object_map.empty()) {
    add_diagnostic("dwg_r2007_object_sections_missing", kCategory,
                   "R2007 container decoded, but AcDbObjects or AcDb:Handles section did not "
                   "produce usable bytes.",
                   1, "AcDbObjects/Handles");
  }
  return {};
}

}  // namespace dwg
