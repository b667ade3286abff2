#include "dwg/container/object_map.h"

#include <algorithm>

#include "dwg/bits/debug_log.h"

namespace dwg {

namespace {

constexpr int kMaxModularBytes = 8;
constexpr int kDataBytes = 4;  // bytes of 7 data bits before the 4-bit fifth byte
// A handle normally has one pair and so a handful of candidates; the cap only
// keeps a map that repeats one handle from growing its list without end.
constexpr std::size_t kMaxCandidatesPerHandle = 64;

struct ModularChar {
  std::uint64_t magnitude = 0;
  bool negative = false;
};

// Skips the continuation bytes after a fifth byte whose bit 7 is set.
void skip_overlong_tail(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
  for (int i = kDataBytes + 1; i < kMaxModularBytes && pos < size; ++i) {
    if ((data[pos++] & 0x80) == 0) return;
  }
}

ModularChar read_modular(const std::uint8_t* data, std::size_t size, std::size_t& pos,
                         bool is_signed) {
  ModularChar result;
  for (int i = 0; i < kDataBytes; ++i) {
    if (pos >= size) return result;
    const std::uint8_t byte = data[pos++];
    if ((byte & 0x80) == 0) {
      const std::uint8_t bits = is_signed ? (byte & 0x3F) : (byte & 0x7F);
      result.magnitude |= static_cast<std::uint64_t>(bits) << (7 * i);
      result.negative = is_signed && (byte & 0x40) != 0;
      return result;
    }
    result.magnitude |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
  }
  if (pos >= size) return result;
  const std::uint8_t fifth = data[pos++];
  result.magnitude |= static_cast<std::uint64_t>(fifth & 0x0F) << (7 * kDataBytes);
  if ((fifth & 0x80) != 0) {
    skip_overlong_tail(data, size, pos);
  } else {
    result.negative = is_signed && (fifth & 0x40) != 0;
  }
  return result;
}

std::uint16_t read_u16_be(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

bool has_r2007_object_marker(const ByteVector& object_data) {
  static constexpr std::uint8_t kMarker[] = {0xCA, 0x0D, 0x00, 0x00};
  return object_data.size() >= 12 &&
         std::equal(std::begin(kMarker), std::end(kMarker), object_data.begin() + 8);
}

// Fills the two maps from the pairs of the object map.
class ObjectMapBuilder {
 public:
  ObjectMapBuilder(DwgVersion version, DwgSections& sections)
      : version_(version),
        sections_(sections),
        base_(sections.object_data_base),
        r2007_marker_(version == DwgVersion::r2007 &&
                      has_r2007_object_marker(sections.object_data)) {}

  void start_section() {
    section_handle_ = 0;
    section_offset_ = 0;
  }

  void add_pair(std::uint64_t handle_delta, std::int64_t offset_delta) {
    section_handle_ += handle_delta;
    section_offset_ = wrapping_add(section_offset_, offset_delta);
    const bool relative =
        version_ <= DwgVersion::r2000 && section_offset_ >= static_cast<std::int64_t>(base_);
    const std::int64_t primary =
        relative ? section_offset_ - static_cast<std::int64_t>(base_) : section_offset_;
    sections_.handle_offsets[section_handle_] = static_cast<std::uint64_t>(primary);

    add_candidate(section_handle_, section_offset_);
    running_offset_ = wrapping_add(running_offset_, offset_delta);
    add_candidate(section_handle_, running_offset_);
    running_handle_ += handle_delta;
    add_candidate(running_handle_, section_offset_);
    add_candidate(running_handle_, running_offset_);
  }

 private:
  static std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
  }

  void add_candidate(std::uint64_t handle, std::int64_t offset) {
    if (handle == 0 || offset < 0) return;
    auto& list = sections_.handle_candidates[handle];
    const auto value = static_cast<std::uint64_t>(offset);
    append_unique(list, value);
    if (r2007_marker_) {
      append_unique(list, value + 8);
      append_unique(list, value + 12);
    }
    if (base_ != 0 && value >= base_) append_unique(list, value - base_);
  }

  static void append_unique(std::vector<std::uint64_t>& list, std::uint64_t value) {
    if (list.size() >= kMaxCandidatesPerHandle) return;
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
  }

  DwgVersion version_;
  DwgSections& sections_;
  std::uint64_t base_;
  bool r2007_marker_;
  std::uint64_t section_handle_ = 0;
  std::int64_t section_offset_ = 0;
  std::uint64_t running_handle_ = 0;
  std::int64_t running_offset_ = 0;
};

}  // namespace

std::uint32_t read_modular_char(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
  return static_cast<std::uint32_t>(read_modular(data, size, pos, false).magnitude);
}

std::int64_t read_signed_modular_char(const std::uint8_t* data, std::size_t size,
                                      std::size_t& pos) {
  const ModularChar value = read_modular(data, size, pos, true);
  const auto magnitude = static_cast<std::int64_t>(value.magnitude);
  return value.negative ? -magnitude : magnitude;
}

void parse_object_map(DwgStatus& status, DwgVersion version, DwgSections& sections) {
  const ByteVector& map = sections.object_map;
  if (map.empty()) {
    status = make_status(10, "No object map data");
    return;
  }
  sections.handle_offsets.clear();
  sections.handle_candidates.clear();

  const std::uint8_t* data = map.data();
  const std::size_t size = map.size();
  const std::size_t section_bound = version == DwgVersion::r2007 ? 0xFFFF : 2040;
  ObjectMapBuilder builder(version, sections);
  std::uint64_t pairs = 0;
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    const std::size_t word_pos = pos;
    const std::size_t section_size = read_u16_be(data + pos);
    pos += 2;
    if (section_size == 0) break;
    if (section_size > section_bound) {
      debug_log("[DWG] WARNING: object_map section_size=%u too large at off=%zu\n",
                static_cast<unsigned>(section_size), word_pos);
      break;
    }
    const std::size_t end = word_pos + section_size;
    if (section_size > 2 && end > size) break;
    if (section_size > 2) {
      builder.start_section();
      while (pos < end && pos + 2 <= size) {
        const std::uint32_t handle_delta = read_modular_char(data, size, pos);
        if (pos >= end) break;
        const std::int64_t offset_delta = read_signed_modular_char(data, size, pos);
        builder.add_pair(handle_delta, offset_delta);
        ++pairs;
      }
    }
    pos = end + 2;
    if (end + 4 > size) break;
  }

  debug_log("[DWG] object_map: %llu entries unique=%zu (data_size=%zu, final_off=%zu)\n",
            static_cast<unsigned long long>(pairs), sections.handle_offsets.size(), size, pos);
  status = DwgStatus{};
}

}  // namespace dwg
