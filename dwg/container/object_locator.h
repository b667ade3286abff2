#pragma once

#include <cstdint>
#include <vector>

#include "dwg/bits/dwg_version.h"
#include "dwg/bits/handle_ref.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/dwg_sections.h"

namespace dwg {

// The check that failed when an object did not frame; none when it did.
enum class FramingError : std::uint8_t {
  none,
  offset_out_of_range,
  invalid_entity_size,
  invalid_ms_size,
  invalid_umc,
  entity_data_out_of_range,
  invalid_handle_stream_size,
  empty_main_data,
  object_type_read_failed,
  unknown_object_type,
  self_handle_read_failed,
};

// The enumerator's name as text; empty for none.
const char* framing_error_name(FramingError error);

// Checks beyond those every framing makes: that an R2010+ handle-stream size
// fits the object, and that the type code is known. A framing for the type
// and handle alone skips the R2007+ string stream, which no check reads.
struct FramingChecks {
  bool strict_handle_stream = false;
  bool strict_type = false;
  bool string_stream = true;
};

// The object loop frames leniently; a search for lost objects strictly.
inline constexpr FramingChecks kLenientFraming{};
inline constexpr FramingChecks kStrictFraming{.strict_handle_stream = true, .strict_type = true};
inline constexpr FramingChecks kTypeOnlyFraming{.string_stream = false};

// The framing of one object in the object data.
struct PreparedObject {
  std::uint64_t offset = 0;      // start of the MS size field in `object_data`
  std::uint64_t ms_bytes = 0;    // bytes of the MS size field
  std::uint64_t umc_bytes = 0;   // bytes of the R2010+ handle-stream size field
  std::uint64_t size_bytes = 0;  // object bytes after the size fields
  std::uint64_t size_bits = 0;
  std::uint64_t handle_stream_start = 0;  // bit where the main data ends
  std::uint64_t handle_stream_bits = 0;
  bool framing_ok = true;  // the handle-stream start came from a valid field
  bool has_string_stream = false;
  std::uint64_t string_stream_pos = 0;
  std::uint16_t type = 0;
  HandleRef self_handle;
};

// Bytes of the check value that follows each object; the next object
// starts right after it.
inline constexpr std::uint64_t kObjectCheckBytes = 2;

// Where the object after `object` starts in the object data.
inline std::uint64_t object_end(const PreparedObject& object) {
  return object.offset + object.ms_bytes + object.umc_bytes + object.size_bytes + kObjectCheckBytes;
}

// An object-data position where an object frames strictly and carries
// `handle` as its own absolute handle.
struct FramedPosition {
  std::uint64_t handle = 0;
  std::uint64_t offset = 0;
};

// The framed positions of one object data, sorted by handle, then offset.
struct ScanIndex {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  bool r2010_framing = false;
  std::vector<FramedPosition> positions;

  bool covers(const std::uint8_t* bytes, std::uint64_t length, bool r2010) const {
    return data != nullptr && data == bytes && size == length && r2010_framing == r2010;
  }
};

// Frames objects at object-data offsets and finds objects again whose mapped
// offset does not frame them: first among the handle's candidate offsets,
// then in an index of every position of the data regions where an object
// frames, built by one byte scan on first need, so that recovery costs one
// framing per byte of object data however many objects are damaged.
class ObjectLocator {
 public:
  // `sections` is not owned and may be null: then every recovery fails.
  ObjectLocator(DwgVersion version, DwgSections* sections)
      : version(version), features(version), sections(sections) {}

  void reset_counters() {
    scan_count = 0;
    total_scanned = 0;
  }

  // The type code of the object at `offset`, read after its size fields
  // only; -1 when those do not frame or the type cannot be read.
  std::int32_t object_type(const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                           std::uint64_t offset) const;

  // Frames the object at `offset` of `data`; the failed check, with `out`
  // unchanged, when it does not frame.
  FramingError prepare_object(const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                              std::uint64_t offset, PreparedObject& out,
                              FramingChecks checks) const;

  // Frames the object at `offset` as a byte scan accepts it: strictly, with
  // its handle-stream start from a valid field and its own handle stored as
  // an absolute one.
  bool frames_strictly(const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                       std::uint64_t offset, PreparedObject& out) const;

  // The one other candidate offset of `handle` that frames an object with
  // that handle; false when none or more than one does.
  bool recover_from_candidates(std::uint64_t handle, std::uint64_t failed_offset,
                               const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                               PreparedObject& out) const;

  // Candidates first, then a byte scan of the data regions.
  bool recover_object_offset(std::uint64_t handle, std::uint64_t failed_offset,
                             const std::uint8_t* data, std::uint64_t size, bool r2010_framing,
                             PreparedObject& out);

  DwgVersion version;
  VersionFeatures features;
  DwgSections* sections;
  std::uint64_t scan_count = 0;     // index lookups since the last reset
  std::uint64_t total_scanned = 0;  // positions framed to build the index

 private:
  bool frames_handle(std::uint64_t handle, const std::uint8_t* data, std::uint64_t size,
                     bool r2010_framing, std::uint64_t offset, bool strict,
                     PreparedObject& out) const;
  bool scan_for_handle(std::uint64_t handle, const std::uint8_t* data, std::uint64_t size,
                       bool r2010_framing, PreparedObject& out);
  void build_scan_index(const std::uint8_t* data, std::uint64_t size, bool r2010_framing);
  bool index_region(const DataRegion& region, std::uint64_t most);

  ScanIndex scan_index_;
};

}  // namespace dwg
