#include "dwg/container/object_map.h"

#include <algorithm>

#include "dwg/bits/debug_log.h"

namespace dwg {

namespace {

constexpr int kMaxModularBytes = 8;
constexpr int kDataBytes = 4;  // bytes of 7 data bits before the 4-bit fifth byte
constexpr std::uint64_t kMinPairBytes = 2;
// A handle normally has one or two pairs and so a handful of candidates; the
// cap keeps a map that repeats one handle from giving it an endless list.
constexpr std::ptrdiff_t kMaxPairsPerHandle = 8;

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

// How a walk over the map ended.
struct MapWalk {
  std::uint64_t visited = 0;    // pairs handed on
  std::uint64_t bytes_cut = 0;  // from the first pair beyond what the data can hold
  std::size_t stop_pos = 0;     // where reading stopped
  bool whole = false;           // the last section read was empty
};

constexpr std::size_t kSectionCheckBytes = 2;

bool only_zeros_after(const std::uint8_t* data, std::size_t size, std::size_t pos) {
  return pos >= size || std::all_of(data + pos, data + size, [](std::uint8_t b) { return b == 0; });
}

std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// The most entries the object data can hold objects for.
std::uint64_t max_entries(const DwgSections& sections) {
  return sections.object_data.size() / kMinObjectBytes;
}

// Reads the pairs of the section that ends at `end`, from `pos` on, into
// `visit`; false, with `pos` at the pair, when `visit` refuses one.
template <typename Visit>
bool walk_section(const std::uint8_t* data, std::size_t size, std::size_t& pos, std::size_t end,
                  MapPair& pair, Visit& visit) {
  pair.section_handle = 0;
  pair.section_offset = 0;
  while (pos < end && pos + 2 <= size) {
    const std::size_t start = pos;
    const std::uint32_t handle_delta = read_modular_char(data, size, pos);
    if (pos >= end) return true;
    const std::int64_t offset_delta = read_signed_modular_char(data, size, pos);
    pair.section_handle += handle_delta;
    pair.section_offset = wrapping_add(pair.section_offset, offset_delta);
    pair.running_handle += handle_delta;
    pair.running_offset = wrapping_add(pair.running_offset, offset_delta);
    if (!visit(pair)) {
      pos = start;
      return false;
    }
  }
  return true;
}

// Walks the sections of the map and hands its first max_entries pairs to
// `visit`; a pair beyond them ends the walk. `warn` logs a section size
// above the bound.
template <typename Visit>
MapWalk walk_object_map(const DwgSections& sections, DwgVersion version, bool warn, Visit visit) {
  const std::uint8_t* data = sections.object_map.data();
  const std::size_t size = sections.object_map.size();
  const std::size_t section_bound = version == DwgVersion::r2007 ? 0xFFFF : 2040;
  const std::uint64_t most = max_entries(sections);
  MapWalk walk;
  const auto bounded = [&](const MapPair& pair) {
    if (walk.visited == most) return false;
    visit(pair);
    ++walk.visited;
    return true;
  };
  MapPair pair;
  bool empty_section = false;
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    const std::size_t word_pos = pos;
    const std::size_t section_size = read_u16_be(data + pos);
    pos += 2;
    if (section_size == 0) {
      // Only an end with nothing but its check value after it; a zero size
      // before more of the map cuts it short.
      empty_section = only_zeros_after(data, size, pos + kSectionCheckBytes);
      break;
    }
    if (section_size > section_bound) {
      if (warn) {
        debug_log("[DWG] WARNING: object_map section_size=%u too large at off=%zu\n",
                  static_cast<unsigned>(section_size), word_pos);
      }
      break;
    }
    const std::size_t end = word_pos + section_size;
    if (section_size > 2 && end > size) break;
    empty_section = section_size <= 2;
    if (!empty_section && !walk_section(data, size, pos, end, pair, bounded)) {
      walk.bytes_cut = size - pos;
      break;
    }
    pos = end + 2;
    if (end + 4 > size) break;
  }
  walk.stop_pos = pos;
  walk.whole = empty_section;
  return walk;
}

void append_unique(std::vector<std::uint64_t>& list, std::uint64_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

bool candidate_by_handle(const MapCandidate& a, const MapCandidate& b) {
  return a.handle < b.handle;
}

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

HandleOffsets::HandleOffsets(std::vector<HandleOffset> entries) : entries_(std::move(entries)) {
  // Sound maps list each handle once, in ascending order.
  const auto not_ascending = [](const HandleOffset& a, const HandleOffset& b) {
    return a.first >= b.first;
  };
  if (std::adjacent_find(entries_.begin(), entries_.end(), not_ascending) == entries_.end()) return;
  // Reversed, the first entry of a handle after a stable sort is its last in map order.
  std::reverse(entries_.begin(), entries_.end());
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const HandleOffset& a, const HandleOffset& b) { return a.first < b.first; });
  const auto same_handle = [](const HandleOffset& a, const HandleOffset& b) {
    return a.first == b.first;
  };
  entries_.erase(std::unique(entries_.begin(), entries_.end(), same_handle), entries_.end());
}

HandleOffsets::const_iterator HandleOffsets::find(std::uint64_t handle) const {
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), handle,
      [](const HandleOffset& entry, std::uint64_t wanted) { return entry.first < wanted; });
  return found != entries_.end() && found->first == handle ? found : entries_.end();
}

HandleCandidates::HandleCandidates(std::vector<MapCandidate> pairs, std::uint64_t base,
                                   bool r2007_marker)
    : pairs_(std::move(pairs)), base_(base), r2007_marker_(r2007_marker) {
  std::stable_sort(pairs_.begin(), pairs_.end(), candidate_by_handle);
}

std::vector<std::uint64_t> HandleCandidates::of(std::uint64_t handle) const {
  const auto [first, last] = std::equal_range(pairs_.begin(), pairs_.end(),
                                              MapCandidate{handle, 0, 0}, candidate_by_handle);
  std::vector<std::uint64_t> list;
  for (auto it = first; it != last && it - first < kMaxPairsPerHandle; ++it) {
    add(list, it->section_offset);
    add(list, it->running_offset);
  }
  return list;
}

void HandleCandidates::add(std::vector<std::uint64_t>& list, std::int64_t offset) const {
  if (offset < 0) return;
  const auto value = static_cast<std::uint64_t>(offset);
  append_unique(list, value);
  if (r2007_marker_) {
    append_unique(list, value + 8);
    append_unique(list, value + 12);
  }
  if (base_ != 0 && value >= base_) append_unique(list, value - base_);
}

DwgStatus parse_object_map(DwgVersion version, DwgSections& sections) {
  if (sections.object_map.empty()) return make_status(kStatusMissingData, "No object map data");
  sections.handle_candidates.reset();
  const bool relative_offsets = version <= DwgVersion::r2000;
  const auto base = static_cast<std::int64_t>(sections.object_data_base);
  std::vector<HandleOffset> entries;
  entries.reserve(std::min(max_entries(sections), sections.object_map.size() / kMinPairBytes));
  const MapWalk walk = walk_object_map(sections, version, true, [&](const MapPair& pair) {
    const std::int64_t offset = pair.section_offset;
    const std::int64_t primary = relative_offsets && offset >= base ? offset - base : offset;
    entries.emplace_back(pair.section_handle, static_cast<std::uint64_t>(primary));
  });
  sections.handle_offsets = HandleOffsets(std::move(entries));
  sections.object_map_reading = {walk.bytes_cut, walk.bytes_cut == 0 && !walk.whole};
  debug_log("[DWG] object_map: %llu entries unique=%zu (data_size=%zu, final_off=%zu)\n",
            static_cast<unsigned long long>(walk.visited), sections.handle_offsets.size(),
            sections.object_map.size(), walk.stop_pos);
  return {};
}

HandleCandidates collect_handle_candidates(DwgVersion version, const DwgSections& sections) {
  std::vector<MapCandidate> pairs;
  walk_object_map(sections, version, false, [&](const MapPair& pair) {
    if (pair.section_handle != 0) {
      pairs.push_back({pair.section_handle, pair.section_offset, pair.running_offset});
    }
    if (pair.running_handle != 0 && pair.running_handle != pair.section_handle) {
      pairs.push_back({pair.running_handle, pair.section_offset, pair.running_offset});
    }
  });
  const bool r2007_marker =
      version == DwgVersion::r2007 && has_r2007_object_marker(sections.object_data);
  return HandleCandidates(std::move(pairs), sections.object_data_base, r2007_marker);
}

}  // namespace dwg
