// Object maps and single objects taken from the samples' decoded sections.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/classes_section.h"
#include "dwg/container/container_reader.h"
#include "dwg/container/object_locator.h"
#include "dwg/container/object_map.h"
#include "tests/fuzz/object_inputs.h"
#include "tests/fuzz/seeds/seed_writers.h"

namespace fuzz {

namespace {

// Object maps are cut to this many bytes.
constexpr std::size_t kObjectMapBytes = 1024;
// Objects of one version and type, each of a size not kept before.
constexpr std::size_t kObjectsPerType = 8;

// The sections as the parse reads them before its object loop.
std::optional<dwg::DwgSections> read_sections(const Sample& sample) {
  dwg::DwgSections sections;
  dwg::DwgContainerReader reader(sample.version);
  if (!reader.decode(sample.bytes.data(), sample.bytes.size(), sections).ok()) return std::nullopt;
  cad::SceneGraph graph;
  if (!dwg::parse_classes(sample.version, sections, graph).ok()) return std::nullopt;
  if (!dwg::parse_object_map(sample.version, sections).ok()) return std::nullopt;
  return sections;
}

std::size_t section_size(const dwg::ByteVector& map, std::size_t at) {
  return static_cast<std::size_t>(map[at] << 8 | map[at + 1]);
}

// The first section of `map` cut after its last whole pair within
// kObjectMapBytes bytes, its size word and its check bytes rewritten.
dwg::ByteVector cut_first_section(const dwg::ByteVector& map) {
  const std::size_t end = std::min(map.size(), std::min(section_size(map, 0), kObjectMapBytes - 2));
  std::size_t pos = 2;
  while (pos < end) {
    std::size_t next = pos;
    dwg::read_modular_char(map.data(), end, next);
    dwg::read_signed_modular_char(map.data(), end, next);
    if (next == pos || next > end) break;
    pos = next;
  }
  dwg::ByteVector cut(map.begin(), map.begin() + static_cast<long>(pos));
  cut[0] = static_cast<std::uint8_t>(pos >> 8);
  cut[1] = static_cast<std::uint8_t>(pos);
  cut.insert(cut.end(), 2, 0);
  return cut;
}

// The whole sections of `map` within its first kObjectMapBytes bytes, or
// its first section cut short when that one is longer.
dwg::ByteVector object_map_prefix(const dwg::ByteVector& map) {
  std::size_t pos = 0;
  while (pos + 2 <= map.size()) {
    const std::size_t next = pos + section_size(map, pos) + 2;
    if (next > map.size() || next > kObjectMapBytes) break;
    pos = next;
  }
  if (pos == 0 && map.size() >= 2) return cut_first_section(map);
  return dwg::ByteVector(map.begin(), map.begin() + static_cast<long>(pos));
}

// Picks the objects to keep: a few per version and type, of distinct sizes.
class ObjectChoice {
 public:
  bool take(dwg::DwgVersion version, std::uint16_t type, std::uint64_t size) {
    std::set<std::uint64_t>& sizes = sizes_[{version, type}];
    if (sizes.size() == kObjectsPerType) return false;
    return sizes.insert(size).second;
  }

 private:
  std::map<std::pair<dwg::DwgVersion, std::uint16_t>, std::set<std::uint64_t>> sizes_;
};

void add_objects(const Sample& sample, dwg::DwgSections& sections, ObjectChoice& choice,
                 SeedFolder& folder) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sorted(sections.handle_offsets.begin(),
                                                              sections.handle_offsets.end());
  std::sort(sorted.begin(), sorted.end());
  const dwg::ObjectLocator locator(sample.version, &sections);
  const bool r2010 = dwg::VersionFeatures(sample.version).from_r2010;
  const dwg::ByteVector& data = sections.object_data;
  for (const auto& [handle, offset] : sorted) {
    dwg::PreparedObject framing;
    if (locator.prepare_object(data.data(), data.size(), r2010, offset, framing,
                               dwg::kLenientFraming) != dwg::FramingError::none) {
      continue;
    }
    if (!choice.take(sample.version, framing.type, framing.size_bytes)) continue;
    ObjectInput input;
    input.version = sample.version;
    const auto found = sections.classes_by_number.find(framing.type);
    if (found != sections.classes_by_number.end()) input.classes.insert(*found);
    input.object = data.data() + offset;
    input.object_size = framing.ms_bytes + framing.umc_bytes + framing.size_bytes;
    folder.add(object_input_bytes(input));
  }
}

}  // namespace

void write_object_map_seeds(const std::vector<Sample>& samples, SeedFolder& folder) {
  for (const Sample& sample : samples) {
    const auto sections = read_sections(sample);
    if (!sections) continue;
    const dwg::ByteVector& data = sections->object_data;
    ObjectMapInput input;
    input.version = sample.version;
    input.object_marker =
        data.size() >= 12 && data[8] == 0xCA && data[9] == 0x0D && data[10] == 0 && data[11] == 0;
    input.object_data_base = static_cast<std::uint32_t>(sections->object_data_base);
    const dwg::ByteVector map = object_map_prefix(sections->object_map);
    input.map = map.data();
    input.map_size = map.size();
    folder.add(object_map_input_bytes(input));
  }
}

void write_object_seeds(const std::vector<Sample>& samples, SeedFolder& folder) {
  ObjectChoice choice;
  for (const Sample& sample : samples) {
    if (auto sections = read_sections(sample)) add_objects(sample, *sections, choice, folder);
  }
}

}  // namespace fuzz
