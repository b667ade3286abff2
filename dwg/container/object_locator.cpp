/*
 * Frames objects in the object data, reading the MS size field, the R2010+ handle-stream size, the
 * type code and the self handle in that order through read_sizes and prepare_object. It also finds
 * objects again when their mapped offset does not frame. Recovery first tries the handle's
 * candidate offsets, which are collected once into `sections->handle_candidates`. If that fails,
 * it looks the handle up in `scan_index_`, an index of strictly framed positions built by one byte
 * scan. That index is kept for as long as the same data pointer, size and framing are asked for.
 */
#include "dwg/container/object_locator.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/object_type_table.h"
#include "dwg/container/object_map.h"

namespace dwg {

namespace {

// A UMC field holds seven bits per byte, so four bytes give at most 28 bits of handle-stream size.
constexpr int kMaxUmcBytes = 4;
// Limits the scan index to one framed position per four bytes of data; a 1000-byte object data
// allows 250.
constexpr std::uint64_t kMinBytesPerFramedPosition = 4;
// At least one byte of main data must come before the handle stream, or the object has no room for
// its type.
constexpr std::uint64_t kMinMainDataBits = 8;
// Framing reads no text: its readers take the default code page rather than
// look up the thread's.
constexpr std::uint16_t kFramingCodePage = kDefaultCodePage;

// Indexed by FramingError.
constexpr auto kFramingErrorNames = std::to_array<const char*>({
    "",
    "offset_out_of_range",
    "invalid_entity_size",
    "invalid_ms_size",
    "invalid_umc",
    "entity_data_out_of_range",
    "invalid_handle_stream_size",
    "empty_main_data",
    "object_type_read_failed",
    "unknown_object_type",
    "self_handle_read_failed",
});
// Keeps the name table in step with the enum: adding an enumerator without a name stops the build.
static_assert(kFramingErrorNames.size() ==
              static_cast<std::size_t>(FramingError::self_handle_read_failed) + 1);

// The R2010+ handle-stream size after the MS field; false when malformed.
bool read_umc(const std::uint8_t* data, std::uint64_t size, std::uint64_t pos, std::uint64_t& value,
              std::uint64_t& length) {
  // Seven bits per byte, lowest group first, and a clear high bit ends the field. Bytes 0x85 0x01
  // give 5 | 1<<7 = 133 with length 2. Running off the data, or a fourth byte that still sets the
  // high bit, fails.
  value = 0;
  length = 0;
  while (pos < size) {
    const std::uint8_t byte = data[pos++];
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * length);
    ++length;
    if ((byte & 0x80) == 0) return true;
    if (length == kMaxUmcBytes) return false;
  }
  return false;
}

// With null sections only the fixed types count, since no class numbers are known.
bool is_known_type(std::uint16_t type, const DwgSections* sections) {
  if (is_fixed_type(type)) return true;
  return sections != nullptr && sections->classes_by_number.count(type) != 0;
}

// The size fields of the object at `offset`: its MS size and, from R2010
// on, the handle-stream size in bits (`umc`).
struct ObjectSizes {
  std::uint64_t ms_bytes = 0;
  std::uint64_t umc = 0;
  std::uint64_t umc_bytes = 0;
  std::uint64_t size_bytes = 0;
  std::uint64_t body_offset = 0;
};

FramingError read_sizes(const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                        std::uint64_t offset, ObjectSizes& out) {
  // The MS field is read bitwise from `offset`. A size of zero, or one larger than the bytes left,
  // rejects the position.
  if (data == nullptr || offset >= size) return FramingError::offset_out_of_range;
  BitReader size_reader(data + offset, size - offset, kFramingCodePage);
  out.size_bytes = size_reader.read_ms();
  if (size_reader.has_error() || out.size_bytes == 0 || out.size_bytes > size - offset) {
    return FramingError::invalid_entity_size;
  }
  size_reader.align_to_byte();
  // After aligning, the reader's bit position rounded to bytes is the width of the MS field.
  out.ms_bytes = size_reader.position() / 8;
  if (out.ms_bytes > size - offset) return FramingError::invalid_ms_size;
  if (r2010_framing && !read_umc(data, size, offset + out.ms_bytes, out.umc, out.umc_bytes)) {
    return FramingError::invalid_umc;
  }
  out.body_offset = offset + out.ms_bytes + out.umc_bytes;
  // The body, which starts after both size fields, must still hold the full object size.
  if (out.size_bytes > size - out.body_offset) return FramingError::entity_data_out_of_range;
  return FramingError::none;
}

// The regions clamped to the data, sorted and merged, so that no position
// lies in two of them; the whole data when there are none.
std::vector<DataRegion> merged_regions(const std::vector<DataRegion>& regions, std::uint64_t size) {
  // A region starting beyond the data clamps to zero length and is dropped; no regions means the
  // whole data is one region.
  std::vector<DataRegion> clamped;
  if (regions.empty()) clamped.push_back({0, size});
  for (const DataRegion& region : regions) {
    const std::uint64_t begin = std::min(region.offset, size);
    const std::uint64_t length = std::min(region.length, size - begin);
    if (length != 0) clamped.push_back({begin, length});
  }
  std::sort(clamped.begin(), clamped.end(),
            [](const DataRegion& a, const DataRegion& b) { return a.offset < b.offset; });
  std::vector<DataRegion> merged;
  for (const DataRegion& region : clamped) {
    // Touching regions merge as well as overlapping ones: {0,10}, {10,5} and {30,4} become {0,15}
    // and {30,4}.
    if (!merged.empty() && region.offset <= merged.back().offset + merged.back().length) {
      DataRegion& last = merged.back();
      last.length =
          std::max(last.offset + last.length, region.offset + region.length) - last.offset;
    } else {
      merged.push_back(region);
    }
  }
  return merged;
}

bool by_handle(const FramedPosition& a, const FramedPosition& b) {
  return a.handle < b.handle;
}

}  // namespace

// A value outside the table yields an empty name, the same as none.
const char* framing_error_name(FramingError error) {
  const auto index = static_cast<std::size_t>(error);
  return index < kFramingErrorNames.size() ? kFramingErrorNames[index] : "";
}

std::int32_t ObjectLocator::object_type(const std::uint8_t* data, std::uint64_t size,
                                        bool r2010_framing, std::uint64_t offset) const {
  ObjectSizes sizes;
  // Only the size fields and the type are read; the handle and the other framing checks are
  // skipped.
  if (read_sizes(data, size, r2010_framing, offset, sizes) != FramingError::none) return -1;
  BitReader reader(data + sizes.body_offset, sizes.size_bytes, kFramingCodePage);
  const std::int32_t type = r2010_framing ? reader.read_ot() : reader.read_bs();
  return reader.has_error() ? -1 : type;
}

FramingError ObjectLocator::prepare_object(const std::uint8_t* data, std::uint64_t size,
                                           bool r2010_framing, std::uint64_t offset,
                                           PreparedObject& out, FramingChecks checks) const {
  ObjectSizes sizes;
  const FramingError sizes_error = read_sizes(data, size, r2010_framing, offset, sizes);
  if (sizes_error != FramingError::none) return sizes_error;
  const std::uint64_t size_bytes = sizes.size_bytes;
  const std::uint64_t umc = sizes.umc;
  const std::uint64_t body_offset = sizes.body_offset;

  // Without a handle-stream size the main data runs to the object's end. In R2010+ with 20 bytes
  // (160 bits) and a UMC of 40, the stream starts at bit 120 and is 40 bits long.
  const std::uint64_t size_bits = size_bytes * 8;
  bool framing_ok = true;
  std::uint64_t stream_start = size_bits;
  if (r2010_framing && umc <= size_bits) {
    stream_start = size_bits - umc;
  } else if (r2010_framing) {
    if (checks.strict_handle_stream) return FramingError::invalid_handle_stream_size;
    framing_ok = false;
  }
  if (stream_start < kMinMainDataBits) return FramingError::empty_main_data;

  const std::uint8_t* body = data + body_offset;
  BitReader reader(body, size_bytes, kFramingCodePage);
  // Limits reads to the object's bits, so a damaged field cannot make the reader run into the next
  // object.
  reader.set_limit(size_bits);
  const std::uint16_t type = r2010_framing ? reader.read_ot() : reader.read_bs();
  // R2000 to R2007 store the main data's size in bits right after the type;
  // R14 objects carry no such field here.
  if (!r2010_framing && features.from_r2000) {
    // The stored size must lie past the bits already read and within the object; otherwise the
    // start stays at size_bits and the framing is doubtful.
    const std::uint64_t stored = reader.read_rl();
    if (reader.has_error() || stored == 0 || stored > size_bits || stored <= reader.position()) {
      framing_ok = false;
    } else {
      stream_start = stored;
      reader.set_limit(stored);
    }
  }
  // A failed main-data-size read also sets the error, so it reports as object_type_read_failed.
  if (reader.has_error()) return FramingError::object_type_read_failed;
  if (checks.strict_type && !is_known_type(type, sections))
    return FramingError::unknown_object_type;
  const HandleRef self_handle = reader.read_handle();
  if (reader.has_error()) return FramingError::self_handle_read_failed;

  // `out` is written only after every check has passed, so a failure leaves it as the caller had
  // it.
  out = PreparedObject{};
  out.offset = offset;
  out.ms_bytes = sizes.ms_bytes;
  out.umc_bytes = sizes.umc_bytes;
  out.size_bytes = size_bytes;
  out.size_bits = size_bits;
  out.handle_stream_start = stream_start;
  out.handle_stream_bits = size_bits - stream_start;
  out.framing_ok = framing_ok;
  out.type = type;
  out.self_handle = self_handle;
  // Locates the string stream on a copy of the reader limited to the main data, leaving the main
  // reader untouched. This applies only from R2007, and only to starts that fit 32 bits.
  if (checks.string_stream && features.from_r2007 && stream_start != 0 &&
      stream_start <= std::numeric_limits<std::uint32_t>::max()) {
    BitReader strings = reader;
    strings.set_limit(stream_start);
    strings.locate_string_stream(static_cast<std::uint32_t>(stream_start));
    out.has_string_stream = strings.has_string_stream();
    out.string_stream_pos = strings.string_bit_pos();
  }
  return FramingError::none;
}

// Besides the strict checks, it requires a framing_ok start and a self handle that is_own_handle
// accepts for its own value.
bool ObjectLocator::frames_strictly(const std::uint8_t* data, std::uint64_t size,
                                    bool r2010_framing, std::uint64_t offset,
                                    PreparedObject& out) const {
  PreparedObject framed;
  if (prepare_object(data, size, r2010_framing, offset, framed, kStrictFraming) !=
          FramingError::none ||
      !framed.framing_ok || !is_own_handle(framed.self_handle.value, framed.self_handle)) {
    return false;
  }
  out = framed;
  return true;
}

bool ObjectLocator::frames_handle(std::uint64_t handle, const std::uint8_t* data,
                                  std::uint64_t size, bool r2010_framing, std::uint64_t offset,
                                  bool strict, PreparedObject& out) const {
  PreparedObject framed;
  if (prepare_object(data, size, r2010_framing, offset, framed,
                     strict ? kStrictFraming : kLenientFraming) != FramingError::none) {
    return false;
  }
  // The framed object must carry the handle sought, not only frame.
  if (!is_own_handle(handle, framed.self_handle)) return false;
  // A scan match needs a valid handle-stream start as well: for R2000 to
  // R2007 that is the stored main-data size, which stray bytes rarely match.
  if (strict && !framed.framing_ok) return false;
  out = framed;
  return true;
}

bool ObjectLocator::recover_from_candidates(std::uint64_t handle, std::uint64_t failed_offset,
                                            const std::uint8_t* data, std::uint64_t size,
                                            bool r2010_framing, PreparedObject& out) const {
  if (sections == nullptr) return false;
  // Collected on first recovery and cached in the sections, which the const method changes through
  // the pointer.
  if (!sections->handle_candidates) {
    sections->handle_candidates = collect_handle_candidates(version, *sections);
  }
  PreparedObject match;
  bool matched = false;
  // The offset that already failed is skipped. A second distinct offset that frames makes the
  // handle ambiguous, so nothing is returned.
  for (const std::uint64_t candidate : sections->handle_candidates->of(handle)) {
    if (candidate == failed_offset) continue;
    PreparedObject framed;
    if (!frames_handle(handle, data, size, r2010_framing, candidate, false, framed)) continue;
    if (matched) return false;  // ambiguous
    match = framed;
    matched = true;
  }
  if (!matched) return false;
  out = match;
  return true;
}

bool ObjectLocator::recover_object_offset(std::uint64_t handle, std::uint64_t failed_offset,
                                          const std::uint8_t* data, std::uint64_t size,
                                          bool r2010_framing, PreparedObject& out) {
  // Null sections make both the candidates and the scan fail, so this returns early.
  if (sections == nullptr) return false;
  if (recover_from_candidates(handle, failed_offset, data, size, r2010_framing, out)) return true;
  return scan_for_handle(handle, data, size, r2010_framing, out);
}

bool ObjectLocator::scan_for_handle(std::uint64_t handle, const std::uint8_t* data,
                                    std::uint64_t size, bool r2010_framing, PreparedObject& out) {
  ++scan_count;
  // The index is rebuilt whenever the data pointer, size or framing differs from the one it was
  // built for.
  if (!scan_index_.covers(data, size, r2010_framing)) build_scan_index(data, size, r2010_framing);
  const auto [first, last] =
      std::equal_range(scan_index_.positions.begin(), scan_index_.positions.end(),
                       FramedPosition{handle, 0}, by_handle);
  // Two framings with the handle are ambiguous.
  if (last - first != 1) return false;
  // The one indexed position is framed again so that `out` receives its full framing.
  return frames_handle(handle, data, size, r2010_framing, first->offset, true, out);
}

// Every position of the merged data regions is framed once. Data where
// more than one position in four frames is no drawing (sound ones frame at
// one in twenty at most): the scan then finds nothing rather than guess, and
// the index stays within a few bytes per byte of data.
void ObjectLocator::build_scan_index(const std::uint8_t* data, std::uint64_t size,
                                     bool r2010_framing) {
  // Replaces any earlier index before building, so the index never mixes two data buffers.
  scan_index_ = ScanIndex{data, size, r2010_framing, {}};
  const std::uint64_t most = size / kMinBytesPerFramedPosition;
  for (const DataRegion& region : merged_regions(sections->data_regions, size)) {
    if (!index_region(region, most)) {
      // An empty index left in place still covers this data, so later lookups fail at once without
      // scanning again.
      scan_index_.positions = {};
      return;
    }
  }
  // Stable sort keeps the positions of one handle in ascending offset order, because merged
  // regions are scanned in order.
  std::stable_sort(scan_index_.positions.begin(), scan_index_.positions.end(), by_handle);
}

bool ObjectLocator::index_region(const DataRegion& region, std::uint64_t most) {
  const ScanIndex& index = scan_index_;
  // Each byte position of the region is tried as an object start, and each try counts in
  // total_scanned.
  for (std::uint64_t pos = region.offset; pos < region.offset + region.length; ++pos) {
    ++total_scanned;
    PreparedObject framed;
    if (!frames_strictly(index.data, index.size, index.r2010_framing, pos, framed)) continue;
    // The check comes before the push: the (most+1)-th framed position aborts the build.
    if (scan_index_.positions.size() == most) return false;
    scan_index_.positions.push_back({framed.self_handle.value, pos});
  }
  return true;
}

}  // namespace dwg
