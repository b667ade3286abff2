#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dwg {

using ByteVector = std::vector<std::uint8_t>;

// A span of object data that belongs to one stored section, offsets within
// `object_data`.
struct DataRegion {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// A named container section that no reader decodes.
struct AuxSection {
  std::string name;
  ByteVector bytes;
};

// A class declared in the classes section.
struct DwgClass {
  std::string dxf_name;
  bool is_entity = false;
};

// An object of the object map: its handle and its offset in `object_data`.
using HandleOffset = std::pair<std::uint64_t, std::uint64_t>;

// The objects of the object map, sorted by handle, one offset per handle.
class HandleOffsets {
 public:
  using const_iterator = std::vector<HandleOffset>::const_iterator;

  HandleOffsets() = default;
  // Entries in map order; of two with the same handle the later one stays.
  explicit HandleOffsets(std::vector<HandleOffset> entries);

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The entry of `handle`, or end().
  const_iterator find(std::uint64_t handle) const;
  bool contains(std::uint64_t handle) const { return find(handle) != end(); }
  bool operator==(const HandleOffsets&) const = default;

 private:
  std::vector<HandleOffset> entries_;
};

// A pair of the object map under one of its handles (the one within its
// section or the one running over all sections), with both of its offsets.
struct MapCandidate {
  std::uint64_t handle = 0;
  std::int64_t section_offset = 0;
  std::int64_t running_offset = 0;
};

// The candidate offsets of the handles of the object map, for recovery.
class HandleCandidates {
 public:
  HandleCandidates() = default;
  // `pairs` in map order. `base`, when not 0, adds each offset less the
  // base; `r2007_marker` adds each offset plus 8 and plus 12.
  HandleCandidates(std::vector<MapCandidate> pairs, std::uint64_t base, bool r2007_marker);

  // The candidate offsets of `handle`, in map order, each once; only the
  // first pairs of a handle that the map repeats count.
  std::vector<std::uint64_t> of(std::uint64_t handle) const;
  // Pairs held.
  std::size_t size() const { return pairs_.size(); }

 private:
  void add(std::vector<std::uint64_t>& list, std::int64_t offset) const;

  std::vector<MapCandidate> pairs_;  // sorted by handle, in map order within one
  std::uint64_t base_ = 0;
  bool r2007_marker_ = false;
};

// How the reading of the object map ended.
struct ObjectMapReading {
  // Bytes of the map from its first entry beyond what the object data can
  // hold on: reading stopped there.
  std::uint64_t bytes_cut = 0;
  bool ended_early = false;  // stopped before its terminating empty section
  // After it ended early: objects it no longer lists, found in the object
  // data, and handles found there at more than one place, so not read.
  std::uint64_t objects_found = 0;
  std::uint64_t objects_ambiguous = 0;
};

// The decoded sections of one file. Moved, never copied: a container reader
// move-assigns a fresh store over the caller's before it fills it.
struct DwgSections {
  ByteVector header_vars;
  ByteVector classes;
  ByteVector object_map;
  ByteVector object_data;
  std::uint64_t object_data_base = 0;  // file offset at which `object_data` begins
  HandleOffsets handle_offsets;
  // Collected from the object map when recovery first needs them.
  std::optional<HandleCandidates> handle_candidates;
  ObjectMapReading object_map_reading;
  std::unordered_map<std::int32_t, DwgClass> classes_by_number;
  std::unordered_map<std::uint64_t, std::string> block_header_names;
  std::vector<DataRegion> data_regions;
  std::uint32_t object_map_page_size = 0;
  std::vector<AuxSection> aux_sections;
  std::uint8_t maintenance_version = 0;  // of the file header

  DwgSections() = default;
  DwgSections(DwgSections&&) = default;
  DwgSections& operator=(DwgSections&&) = default;
  DwgSections(const DwgSections&) = delete;
  DwgSections& operator=(const DwgSections&) = delete;

  // The bytes the sections and the object map's entries hold.
  std::uint64_t held_bytes() const {
    std::uint64_t bytes = header_vars.capacity() + classes.capacity() + object_map.capacity() +
                          object_data.capacity() + handle_offsets.size() * sizeof(HandleOffset);
    for (const AuxSection& aux : aux_sections) bytes += aux.bytes.capacity();
    return bytes;
  }
};

}  // namespace dwg
