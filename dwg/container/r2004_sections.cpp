/*
 * Builds the decoded sections of the paged container out of its section descriptors and page map.
 * Descriptors first get roles by name, and if the header, classes or object map role is still
 * empty, by position as well. assemble_sections then indexes the page map by page number and fills
 * the header, classes, object map, object data and auxiliary sections, in that order. Every build
 * shares one R2004SectionBuild context: a byte budget that each placed page draws from, the set of
 * page numbers already used so that a page is decoded once, and the counts of lost pages. Because
 * of this, the sections built earlier claim budget and pages first.
 */
#include "dwg/container/r2004_sections.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "cad/huge_pages.h"
#include "dwg/bits/debug_log.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2004_codecs.h"
#include "dwg/container/r2004_container.h"
#include "dwg/container/to_upper.h"

namespace dwg {

namespace {

// Upper bound of 524,288,000 bytes on one section; assemble_section rejects larger totals, and the
// object map is cut to it.
constexpr std::uint64_t kMaxSectionTotal = 0x1F400000;

// The role a descriptor was given; none means it is still free for the order fallback.
enum class Role { none, header, classes, object_map, object_data, aux };

// Indices into the descriptor vector for each role; object data and aux keep descriptor order.
struct SectionRoles {
  std::optional<std::size_t> header;
  std::optional<std::size_t> classes;
  std::optional<std::size_t> object_map;
  std::vector<std::size_t> object_data;
  std::vector<std::size_t> aux;
  // Parallel to the descriptors and sized by match_by_name, so every index passed to the helpers
  // must be below descriptors.size().
  std::vector<Role> of_descriptor;

  // When all three single roles are set, the order fallback is not run.
  bool singles_complete() const { return header && classes && object_map; }

  // A later descriptor takes a single role from an earlier one, which stays
  // marked so that the order fallback does not reuse it.
  void assign_single(std::optional<std::size_t>& slot, std::size_t index, Role role) {
    slot = index;
    of_descriptor[index] = role;
  }
  void fill_single_by_order(std::optional<std::size_t>& slot, std::size_t index, Role role) {
    // The slot stays as it is if the name matching filled it, or if this descriptor already has
    // any role. For example, if descriptor 0 is named Classes, the header stays unset.
    if (slot || of_descriptor[index] != Role::none) return;
    slot = index;
    of_descriptor[index] = role;
  }
};

// Takes all 64 chars when the name has no NUL.
std::string descriptor_name(const SectionDescriptor& desc) {
  const auto end = std::find(desc.name.begin(), desc.name.end(), '\0');
  return std::string(desc.name.begin(), end);
}

// Matched without regard to case, whereas the single and object-data names below use the
// case-sensitive contains.
bool is_aux_name(const std::string& name) {
  return contains_no_case(name, "AcDb:AcDs") || contains_no_case(name, "AcDsPrototype");
}

// The first test that matches decides a descriptor's role, so a name that fits several tests takes
// the earliest one.
SectionRoles match_by_name(const std::vector<SectionDescriptor>& descriptors) {
  SectionRoles roles;
  roles.of_descriptor.assign(descriptors.size(), Role::none);
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    const std::string name = descriptor_name(descriptors[i]);
    if (contains(name, "AcDb:Header")) {
      roles.assign_single(roles.header, i, Role::header);
    } else if (contains(name, "AcDb:Classes")) {
      roles.assign_single(roles.classes, i, Role::classes);
    } else if (contains(name, "AcDb:ObjectMap") || contains(name, "AcDb:Handles")) {
      roles.assign_single(roles.object_map, i, Role::object_map);
    } else if (contains(name, "AcDb:AcDbObjects") || contains(name, "AcDb:Objects")) {
      roles.object_data.push_back(i);
      roles.of_descriptor[i] = Role::object_data;
    } else if (is_aux_name(name)) {
      roles.aux.push_back(i);
      roles.of_descriptor[i] = Role::aux;
    }
  }
  return roles;
}

// Missing single roles go to descriptors 0, 1 and 2, the unnamed rest to the
// object data; a descriptor that already has a role keeps only that one. Every
// name the name matching knows has given its descriptor a role, so the rest
// need no name test.
void match_by_order(const std::vector<SectionDescriptor>& descriptors, SectionRoles& roles) {
  debug_log("[DWG] WARNING: section name matching incomplete, trying by order\n");
  // With fewer than three descriptors, no role is given by position.
  if (descriptors.size() < 3) return;
  roles.fill_single_by_order(roles.header, 0, Role::header);
  roles.fill_single_by_order(roles.classes, 1, Role::classes);
  roles.fill_single_by_order(roles.object_map, 2, Role::object_map);
  for (std::size_t i = 3; i < descriptors.size(); ++i) {
    // Only descriptors from index 3 on can become object data here, and only if they have pages; 0
    // to 2 stay unused if their single slot was already filled.
    if (roles.of_descriptor[i] != Role::none || descriptors[i].pages.empty()) continue;
    roles.object_data.push_back(i);
    roles.of_descriptor[i] = Role::object_data;
  }
}

// Why a page number could not be turned into readable page data.
enum class PageFault { none, not_found, bad_tag, bad_size };

// One data page looked up by number: where its header is, and its data when
// the header is sound and the data lies in the file.
struct PageLookup {
  // Starts as not_found, so each early return in locate_page reports that fault.
  PageFault fault = PageFault::not_found;
  std::uint64_t header_offset = 0;
  std::uint32_t tag = 0;
  const std::uint8_t* data = nullptr;
  std::uint32_t data_size = 0;
};

// Reads the header from the file offset that the page map gives. A header that runs past the end
// of the file also comes back as not_found, with header_offset set.
PageLookup locate_page(const R2004SectionBuild& context, std::int32_t page_number) {
  PageLookup page;
  const auto found = context.pages_by_number.find(page_number);
  if (found == context.pages_by_number.end()) return page;
  page.header_offset = found->second->file_offset;
  if (!fits_in_file(page.header_offset, kDataPageHeaderSize, context.file_size)) return page;
  const DataPageHeader header = read_data_page_header(context.file_data, page.header_offset);
  page.tag = header.tag;
  page.data_size = header.data_size;
  const std::uint64_t data_offset = page.header_offset + kDataPageHeaderSize;
  if (page.tag != kDataPageTag) {
    page.fault = PageFault::bad_tag;
  } else if (page.data_size == 0 || !fits_in_file(data_offset, page.data_size, context.file_size)) {
    page.fault = PageFault::bad_size;
  } else {
    page.fault = PageFault::none;
    page.data = context.file_data + data_offset;
  }
  return page;
}

// Bytes one page can put into its section.
std::uint64_t page_window(const SectionDescriptor& desc, const PageLookup& page) {
  // An uncompressed page adds its stored bytes. A compressed one adds no more than the
  // descriptor's per-page maximum or the codec's bound for its input size.
  if (desc.compression != kCompressedSection) return page.data_size;
  return std::min<std::uint64_t>(desc.max_decompressed_size, r2004_output_bound(page.data_size));
}

// The end of the furthest byte the usable pages of a section can write.
std::uint64_t section_extent(const R2004SectionBuild& context, const SectionDescriptor& desc,
                             std::uint64_t total) {
  // Used only to size the reservation. For example, with total 0x9000, pages at 0 and 0x7400 with
  // windows of 0x7400 give an extent of 0x9000, because the second page is cut to 0x1C00.
  std::uint64_t extent = 0;
  for (const SectionPage& record : desc.pages) {
    const PageLookup page = locate_page(context, record.page_number);
    // Applies the same skips as placement but not the repeat check, so pages skipped later as
    // repeats can still widen the extent.
    if (page.fault != PageFault::none || record.start_offset >= total) continue;
    const std::uint64_t window = std::min(page_window(desc, page), total - record.start_offset);
    extent = std::max(extent, record.start_offset + window);
  }
  return extent;
}

// Charges the bytes a page takes to the budget of the whole build; false,
// charging nothing and counting the page as lost, when they do not fit.
bool charge_page(R2004SectionBuild& context, const char* name, const SectionPage& record,
                 std::uint64_t bytes) {
  // The budget only decreases, so pages placed later in the build are the ones cut once it runs
  // out.
  if (bytes <= context.byte_budget) {
    context.byte_budget -= bytes;
    return true;
  }
  debug_log("[DWG] WARNING: page %d of section '%s' would outgrow what the file holds\n",
            record.page_number, name);
  ++context.lost.over_budget;
  return false;
}

// Whether the record names a page that no record has named before; a repeat
// is counted and skipped, so that no page is decompressed twice.
bool first_use_of_page(R2004SectionBuild& context, const SectionPage& record) {
  // insert reports false when the number is already in the set.
  if (context.used_pages.insert(record.page_number).second) return true;
  debug_log("[DWG] WARNING: page %d named again, skipped\n", record.page_number);
  ++context.lost.repeated;
  return false;
}

// Whether a looked-up page of a section can be placed; the reason when not.
bool page_is_usable(const SectionPage& record, const PageLookup& page) {
  // Logs the reason and turns the fault into a yes/no.
  switch (page.fault) {
    case PageFault::none:
      return true;
    case PageFault::not_found:
      debug_log("[DWG] WARNING: page %d not found in page map\n", record.page_number);
      return false;
    case PageFault::bad_tag:
      debug_log("[DWG] WARNING: page %d at 0x%llx has bad tag 0x%08X\n", record.page_number,
                static_cast<unsigned long long>(page.header_offset), page.tag);
      return false;
    case PageFault::bad_size:
      debug_log("[DWG] WARNING: page %d invalid data_size=%u\n", record.page_number,
                page.data_size);
      return false;
  }
  // Reached only if page.fault holds a value outside the enum.
  return false;
}

// Writes one page's bytes at its start offset in `out`, growing it within the
// section's `total` and the build's budget; the bytes written.
std::size_t place_page(R2004SectionBuild& context, const SectionDescriptor& desc,
                       const std::string& name, const SectionPage& record, const PageLookup& page,
                       std::uint64_t total, ByteVector& out) {
  // Works in section offsets; out may already be longer than start when pages come out of order.
  const std::uint64_t start = record.start_offset;
  if (start >= total) {
    debug_log("[DWG] WARNING: page %d starts at %llu, past the section's %llu bytes\n",
              record.page_number, static_cast<unsigned long long>(start),
              static_cast<unsigned long long>(total));
    return 0;
  }
  // Cutting the window to total - start keeps every write inside the section.
  const std::uint64_t window = std::min(page_window(desc, page), total - start);
  if (window == 0) return 0;
  // The zeros up to the page's start, and every byte it decompresses to.
  const std::uint64_t gap = start > out.size() ? start - out.size() : 0;
  // The gap is charged too. For example, with out at 0x1000 bytes, start 0x3000 and window 0x800,
  // the charge is 0x2800.
  if (!charge_page(context, name.c_str(), record, gap + window)) return 0;
  // Fits in size_t because total never exceeds kMaxSectionTotal.
  const std::size_t end = static_cast<std::size_t>(start + window);
  // resize fills the gap with zeros; a page that falls inside bytes already sized writes over
  // them.
  if (out.size() < end) out.resize(end);
  if (desc.compression == kCompressedSection) {
    // The count reported is what decompress_r2004_into returns for the range from start up to end.
    return decompress_r2004_into(page.data, page.data_size, out.data(), end,
                                 static_cast<std::size_t>(start));
  }
  std::memcpy(out.data() + start, page.data, static_cast<std::size_t>(window));
  return static_cast<std::size_t>(window);
}

// Unlike assemble_section, this appends the pages in list order and ignores their start offsets.
// It also records the page size the object map uses.
void build_object_map(R2004SectionBuild& context, const SectionDescriptor& desc) {
  ByteVector& map = context.sections.object_map;
  map.clear();
  context.sections.object_map_page_size = desc.max_decompressed_size;
  debug_log("[DWG] decompressing object_map (%zu pages)\n", desc.pages.size());
  // A size of 0 gives a total of 0, so the loop stops at once and the map stays empty.
  const std::uint64_t total = std::min(desc.size, kMaxSectionTotal);
  for (const SectionPage& record : desc.pages) {
    if (map.size() >= total) break;
    const PageLookup page = locate_page(context, record.page_number);
    if (page.fault == PageFault::not_found) {
      debug_log("[DWG] WARNING: object_map page %d not found\n", record.page_number);
      continue;
    }
    if (page.fault != PageFault::none) {
      debug_log("[DWG] WARNING: object_map page %d bad tag or size\n", record.page_number);
      continue;
    }
    // The repeat check comes after the fault checks, so a bad page does not claim its number.
    if (!first_use_of_page(context, record)) continue;
    const std::uint64_t wanted = std::min(page_window(desc, page), total - map.size());
    // The budget is charged for the requested window, even when decompression later produces fewer
    // bytes.
    if (!charge_page(context, "object_map", record, wanted)) continue;
    if (desc.compression == kCompressedSection) {
      const DecompressResult bytes =
          decompress_r2004(page.data, page.data_size, static_cast<std::size_t>(wanted));
      // Only the bytes actually produced are appended, so the map can be shorter than what was
      // charged.
      map.insert(map.end(), bytes.bytes.begin(), bytes.bytes.begin() + bytes.produced);
    } else {
      map.insert(map.end(), page.data, page.data + wanted);
    }
  }
  debug_log("[DWG] object_map: %zu bytes (page_size=%u)\n", map.size(),
            context.sections.object_map_page_size);
}

// Joins the listed sections into object_data and records data regions whose offsets are relative
// to the joined buffer.
void build_object_data(R2004SectionBuild& context, const std::vector<SectionDescriptor>& all,
                       const std::vector<std::size_t>& listed) {
  DwgSections& sections = context.sections;
  sections.object_data.clear();
  // A single section is moved in whole; several are joined.
  const bool single = listed.size() == 1;
  if (!single) {
    std::uint64_t reserve = 0;
    for (std::size_t index : listed) reserve += std::min(all[index].size, kMaxSectionTotal);
    // The reservation is capped by what the budget still allows.
    sections.object_data.reserve(static_cast<std::size_t>(std::min(reserve, context.byte_budget)));
  }
  sections.data_regions.clear();
  std::optional<std::uint64_t> base;
  for (std::size_t index : listed) {
    const SectionDescriptor& desc = all[index];
    // Set before assembling, so that the regions assemble_section records are placed after the
    // bytes already joined.
    context.region_base = sections.object_data.size();
    ByteVector bytes = assemble_section(context, desc, true);
    // An empty section adds nothing and cannot supply the base.
    if (bytes.empty()) continue;
    // The base is the file offset of the first page header of the first non-empty section, when
    // the page map has that page.
    if (!base && !desc.pages.empty()) {
      const auto found = context.pages_by_number.find(desc.pages.front().page_number);
      if (found != context.pages_by_number.end()) base = found->second->file_offset;
    }
    if (single && sections.object_data.empty()) {
      sections.object_data = std::move(bytes);
    } else {
      sections.object_data.insert(sections.object_data.end(), bytes.begin(), bytes.end());
    }
  }
  // All bits set when no base was found.
  sections.object_data_base = base.value_or(~std::uint64_t{0});
  debug_log("[DWG] object_data: %zu bytes (file_offset=%zu)\n", sections.object_data.size(),
            static_cast<std::size_t>(sections.object_data_base));
}

}  // namespace

// Always returns an empty status; problems show up as empty sections and as the loss counts copied
// into lost.
DwgStatus assemble_sections(const R2004Container& container, const std::uint8_t* data,
                            std::size_t size, DwgSections& sections, PageLoss& lost) {
  const std::vector<SectionDescriptor>& descriptors = container.section_descriptors();
  SectionRoles roles = match_by_name(descriptors);
  if (!roles.singles_complete()) match_by_order(descriptors, roles);

  // The budget is the smaller of the codec bound for the whole file and section_byte_budget.
  const std::uint64_t budget = std::min(r2004_output_bound(size), section_byte_budget(size));
  R2004SectionBuild context{size, data, sections, {}, 0, budget, {}, {}};
  for (const PageMapEntry& entry : container.page_map()) {
    // emplace keeps the first entry for a page number that appears more than once; the pointers
    // refer into the container's page map, which must outlive the context.
    context.pages_by_number.emplace(entry.page_number, &entry);
  }

  // Header and classes go first, so they claim pages and budget before the object sections.
  if (roles.header) {
    sections.header_vars = assemble_section(context, descriptors[*roles.header], false);
    debug_log("[DWG] header_vars: %zu bytes\n", sections.header_vars.size());
  }
  if (roles.classes) {
    sections.classes = assemble_section(context, descriptors[*roles.classes], false);
    debug_log("[DWG] classes: %zu bytes\n", sections.classes.size());
  }
  if (roles.object_map) build_object_map(context, descriptors[*roles.object_map]);
  if (!roles.object_data.empty()) build_object_data(context, descriptors, roles.object_data);
  for (std::size_t index : roles.aux) {
    const SectionDescriptor& desc = descriptors[index];
    ByteVector bytes = assemble_section(context, desc, false);
    if (bytes.empty()) continue;
    const std::string name = descriptor_name(desc);
    debug_log("[DWG] auxiliary section '%s': %zu bytes\n", name.c_str(), bytes.size());
    sections.aux_sections.push_back(AuxSection{name, std::move(bytes)});
  }
  lost = context.lost;
  return {};
}

ByteVector assemble_section(R2004SectionBuild& context, const SectionDescriptor& desc,
                            bool record_regions) {
  const std::string name = descriptor_name(desc);
  debug_log("[DWG] decompressing section '%s' (%zu pages)\n", name.c_str(), desc.pages.size());
  // Without a size, the total is the page maximum times the page count. For example, 0x7400 times
  // 3 gives 0x15C00; the 32-bit factors cannot overflow in 64 bits.
  const std::uint64_t total =
      desc.size != 0 ? desc.size
                     : static_cast<std::uint64_t>(desc.max_decompressed_size) * desc.page_count;
  if (total == 0 || total > kMaxSectionTotal) {
    debug_log("[DWG] WARNING: section '%s' has invalid total size %llu\n", name.c_str(),
              static_cast<unsigned long long>(total));
    return {};
  }

  // The buffer grows only as far as placed pages write, and never past the
  // total; bytes of skipped pages stay zero. Sized once for the pages.
  ByteVector out;
  out.reserve(static_cast<std::size_t>(
      std::min(section_extent(context, desc, total), context.byte_budget)));
  cad::prepare_written_buffer(out.data(), out.capacity());
  for (const SectionPage& record : desc.pages) {
    const PageLookup page = locate_page(context, record.page_number);
    // Usability is checked before marking a page used, so an unusable page never takes its number
    // from a later record.
    if (!page_is_usable(record, page) || !first_use_of_page(context, record)) continue;
    const std::size_t written = place_page(context, desc, name, record, page, total, out);
    // Regions are recorded only for object data; each region is the page's offset in the joined
    // buffer and the number of bytes written.
    if (record_regions && written != 0) {
      context.sections.data_regions.push_back(
          DataRegion{context.region_base + record.start_offset, written});
    }
  }
  // Room that pages a bound cut would have filled.
  if (out.capacity() > out.size()) out.shrink_to_fit();
  return out;
}

}  // namespace dwg
