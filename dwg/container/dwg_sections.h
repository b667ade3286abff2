#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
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

// The decoded sections of one file. Moved, never copied: a container reader
// move-assigns a fresh store over the caller's before it fills it.
struct DwgSections {
  ByteVector header_vars;
  ByteVector classes;
  ByteVector object_map;
  ByteVector object_data;
  std::uint64_t object_data_base = 0;  // file offset at which `object_data` begins
  std::unordered_map<std::uint64_t, std::uint64_t> handle_offsets;
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> handle_candidates;
  std::unordered_map<std::int32_t, DwgClass> classes_by_number;
  std::unordered_map<std::uint64_t, std::string> block_header_names;
  std::vector<DataRegion> data_regions;
  std::uint32_t object_map_page_size = 0;
  std::vector<AuxSection> aux_sections;

  DwgSections() = default;
  DwgSections(DwgSections&&) = default;
  DwgSections& operator=(DwgSections&&) = default;
  DwgSections(const DwgSections&) = delete;
  DwgSections& operator=(const DwgSections&) = delete;
};

}  // namespace dwg
