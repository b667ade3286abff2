/*
 * Recovers objects that an early-ended object map no longer lists. mapped_starts gives the
 * distinct mapped offsets in ascending order, and each mapped object is framed leniently. From
 * that object's end, walk_objects frames the following objects strictly until the next mapped
 * offset. Objects whose handle exceeds the map's largest handle are collected. found_once then
 * drops any handle seen more than once, and the remaining objects are appended after the existing
 * entries.
 */
#include "dwg/container/unmapped_objects.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "dwg/bits/debug_log.h"

namespace dwg {

namespace {

// The mapped offsets within the data, ascending, each once.
std::vector<std::uint64_t> mapped_starts(const DwgSections& sections) {
  std::vector<std::uint64_t> starts;
  starts.reserve(sections.handle_offsets.size());
  for (const auto& [handle, offset] : sections.handle_offsets) {
    // Offsets at or past the end of the data cannot start an object, so they bound no walk.
    if (offset < sections.object_data.size()) starts.push_back(offset);
  }
  std::sort(starts.begin(), starts.end());
  // Several handles can share one offset, and keeping each offset once means each gap between
  // mapped objects is walked only once.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

// Appends the objects above `highest` among those that follow one another
// from `pos` on and end by `limit`.
void walk_objects(const ObjectLocator& locator, const ByteVector& data, std::uint64_t pos,
                  std::uint64_t limit, std::uint64_t highest, std::vector<HandleOffset>& found) {
  while (pos < limit) {
    PreparedObject object;
    if (!locator.frames_strictly(data.data(), data.size(), locator.features.from_r2010, pos,
                                 object) ||
        object_end(object) > limit) {
      // The walk stops at the first position that fails strict framing or would run past the next
      // mapped offset, so no object overlapping a mapped one is taken.
      return;
    }
    const std::uint64_t handle = object.self_handle.value;
    // Objects with handles at or below the highest mapped one are still stepped over, so the walk
    // can reach later objects beyond them.
    if (handle > highest) found.emplace_back(handle, pos);
    pos = object_end(object);
  }
}

// The entries of the handles found once, sorted by handle; the handles
// found more than once are counted in `ambiguous`.
std::vector<HandleOffset> found_once(std::vector<HandleOffset> found, std::uint64_t& ambiguous) {
  std::sort(found.begin(), found.end());
  std::vector<HandleOffset> kept;
  for (auto it = found.begin(); it != found.end();) {
    const auto next = std::find_if(
        it, found.end(), [&](const HandleOffset& entry) { return entry.first != it->first; });
    // Sorting puts equal handles next to each other; for example, entries (7,100),(7,300),(9,500)
    // count handle 7 once as ambiguous and keep only 9.
    if (next - it == 1) {
      kept.push_back(*it);
    } else {
      ++ambiguous;
    }
    it = next;
  }
  return kept;
}

}  // namespace

void add_unmapped_objects(const ObjectLocator& locator, DwgSections& sections) {
  // Runs only when the map reading stopped early and left at least one mapped handle to set the
  // threshold.
  if (!sections.object_map_reading.ended_early || sections.handle_offsets.empty()) return;
  const ByteVector& data = sections.object_data;
  const std::uint64_t highest = std::prev(sections.handle_offsets.end())->first;
  const std::vector<std::uint64_t> starts = mapped_starts(sections);
  std::vector<HandleOffset> found;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    PreparedObject mapped;
    if (locator.prepare_object(data.data(), data.size(), locator.features.from_r2010, starts[i],
                               mapped, kLenientFraming) != FramingError::none) {
      // A mapped object that does not frame even leniently has no known end to walk from.
      continue;
    }
    // The walk after the last mapped object runs to the end of the data.
    const std::uint64_t limit = i + 1 < starts.size() ? starts[i + 1] : data.size();
    walk_objects(locator, data, object_end(mapped), limit, highest, found);
  }
  ObjectMapReading& reading = sections.object_map_reading;
  found = found_once(std::move(found), reading.objects_ambiguous);
  debug_log("[DWG] object_map ended early: %zu objects found after it, %llu ambiguous\n",
            found.size(), static_cast<unsigned long long>(reading.objects_ambiguous));
  if (found.empty()) return;
  // Above every mapped handle, the found ones keep the entries in order.
  std::vector<HandleOffset> entries;
  entries.reserve(sections.handle_offsets.size() + found.size());
  entries.assign(sections.handle_offsets.begin(), sections.handle_offsets.end());
  sections.handle_offsets = HandleOffsets();
  entries.insert(entries.end(), found.begin(), found.end());
  sections.handle_offsets = HandleOffsets(std::move(entries));
  reading.objects_found = found.size();
}

}  // namespace dwg
