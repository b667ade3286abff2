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

// Handles and offsets of one pair: within its section and over all sections.
struct MapPair {
  std::uint64_t section_handle = 0;
  std::int64_t section_offset = 0;
  std::uint64_t running_handle = 0;
  std::int64_t running_offset = 0;
};

std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// Walks the sections of the map and hands every pair to `visit`; returns the
// number of pairs. `stop_pos` gets the position at which reading stopped;
// `warn` logs a section size above the bound.
template <typename Visit>
std::uint64_t walk_object_map(const ByteVector& map, DwgVersion version, bool warn,
                              std::size_t& stop_pos, Visit visit) {
  const std::uint8_t* data = map.data();
  const std::size_t size = map.size();
  const std::size_t section_bound = version == DwgVersion::r2007 ? 0xFFFF : 2040;
  MapPair pair;
  std::uint64_t pairs = 0;
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    const std::size_t word_pos = pos;
    const std::size_t section_size = read_u16_be(data + pos);
    pos += 2;
    if (section_size == 0) break;
    if (section_size > section_bound) {
      if (warn) {
        debug_log("[DWG] WARNING: object_map section_size=%u too large at off=%zu\n",
                  static_cast<unsigned>(section_size), word_pos);
      }
      break;
    }
    const std::size_t end = word_pos + section_size;
    if (section_size > 2 && end > size) break;
    if (section_size > 2) {
      pair.section_handle = 0;
      pair.section_offset = 0;
      while (pos < end && pos + 2 <= size) {
        const std::uint32_t handle_delta = read_modular_char(data, size, pos);
        if (pos >= end) break;
        const std::int64_t offset_delta = read_signed_modular_char(data, size, pos);
        pair.section_handle += handle_delta;
        pair.section_offset = wrapping_add(pair.section_offset, offset_delta);
        pair.running_handle += handle_delta;
        pair.running_offset = wrapping_add(pair.running_offset, offset_delta);
        visit(pair);
        ++pairs;
      }
    }
    pos = end + 2;
    if (end + 4 > size) break;
  }
  stop_pos = pos;
  return pairs;
}

// Adds the candidate offsets of the pairs to the sections' lists.
class CandidateCollector {
 public:
  CandidateCollector(DwgVersion version, DwgSections& sections)
      : sections_(sections),
        base_(sections.object_data_base),
        r2007_marker_(version == DwgVersion::r2007 &&
                      has_r2007_object_marker(sections.object_data)) {}

  void add_pair(const MapPair& pair) {
    add_candidate(pair.section_handle, pair.section_offset);
    add_candidate(pair.section_handle, pair.running_offset);
    add_candidate(pair.running_handle, pair.section_offset);
    add_candidate(pair.running_handle, pair.running_offset);
  }

 private:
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

  DwgSections& sections_;
  std::uint64_t base_;
  bool r2007_marker_;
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

DwgStatus parse_object_map(DwgVersion version, DwgSections& sections) {
  if (sections.object_map.empty()) return make_status(kStatusMissingData, "No object map data");
  sections.handle_offsets.clear();
  sections.handle_candidates.clear();
  const bool relative_offsets = version <= DwgVersion::r2000;
  const auto base = static_cast<std::int64_t>(sections.object_data_base);
  std::size_t stop_pos = 0;
  // One pass to count the pairs, so that the map is sized once.
  sections.handle_offsets.reserve(
      walk_object_map(sections.object_map, version, false, stop_pos, [](const MapPair&) {}));
  const std::uint64_t pairs =
      walk_object_map(sections.object_map, version, true, stop_pos, [&](const MapPair& pair) {
        const std::int64_t offset = pair.section_offset;
        const std::int64_t primary = relative_offsets && offset >= base ? offset - base : offset;
        sections.handle_offsets[pair.section_handle] = static_cast<std::uint64_t>(primary);
      });
  debug_log("[DWG] object_map: %llu entries unique=%zu (data_size=%zu, final_off=%zu)\n",
            static_cast<unsigned long long>(pairs), sections.handle_offsets.size(),
            sections.object_map.size(), stop_pos);
  return {};
}

void collect_handle_candidates(DwgVersion version, DwgSections& sections) {
  CandidateCollector collector(version, sections);
  std::size_t stop_pos = 0;
  walk_object_map(sections.object_map, version, false, stop_pos,
                  [&](const MapPair& pair) { collector.add_pair(pair); });
}

}  // namespace dwg
