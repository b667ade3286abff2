#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dwg/bits/dwg_version.h"
#include "dwg/container/dwg_sections.h"
#include "tests/support/bit_writer.h"

namespace testsupport {

// The main data of one object in three parts: the bits before the stored
// main-data size, the bits after it, and the handle stream. R2000 stores the
// size right after the type; R14 after the extended data of non-graphic
// objects and after the preview flag of graphic ones.
struct ObjectParts {
  BitWriter before_size;
  BitWriter after_size;
  BitWriter handles;
};

// An object as the object data holds it: its MS size, the R2010+
// handle-stream size bytes `umc`, then its bytes.
inline std::vector<std::uint8_t> framed_object(const std::vector<std::uint8_t>& body,
                                               const std::vector<std::uint8_t>& umc = {}) {
  BitWriter out;
  out.write_ms(static_cast<std::uint32_t>(body.size()));
  for (const std::uint8_t byte : umc) out.write_rc(byte);
  std::vector<std::uint8_t> bytes = out.bytes();
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// Object data and object map of a small drawing, built object by object.
class ObjectImage {
 public:
  // Appends an object (MS size, then its bytes) and maps `handle` to it.
  std::uint64_t add(std::uint64_t handle, const ObjectParts& parts) {
    BitWriter body;
    body.append(parts.before_size);
    body.write_rl(static_cast<std::uint32_t>(parts.before_size.bit_size() + 32 +
                                             parts.after_size.bit_size()));
    body.append(parts.after_size);
    body.append(parts.handles);
    body.align_to_byte();
    return add_raw(handle, body.bytes());
  }

  // Appends pre-built object bytes after their MS size field, then
  // `check_bytes` zeros.
  std::uint64_t add_raw(std::uint64_t handle, const std::vector<std::uint8_t>& body) {
    const std::uint64_t offset = data.size();
    const std::vector<std::uint8_t> object = framed_object(body);
    data.insert(data.end(), object.begin(), object.end());
    data.resize(data.size() + check_bytes, 0);
    offsets[handle] = offset;
    return offset;
  }

  // The offsets as the object map reader leaves them.
  dwg::HandleOffsets handle_offsets() const {
    return dwg::HandleOffsets({offsets.begin(), offsets.end()});
  }

  std::vector<std::uint8_t> data;
  std::unordered_map<std::uint64_t, std::uint64_t> offsets;
  // Bytes after each object: the drawings keep a check value there.
  std::uint64_t check_bytes = 0;
};

// Common prologue of an object up to the stored main-data size: type, for
// R2000 nothing more; for R14 the own handle, the extended data and, for a
// graphic object, the preview flag. The own handle is `handle` stored with
// `own_code`: 0, absolute, as the drawings store it.
inline ObjectParts object_start(dwg::DwgVersion version, std::uint16_t type, std::uint64_t handle,
                                bool graphic, std::uint8_t own_code = 0) {
  ObjectParts parts;
  parts.before_size.write_bs(type);
  BitWriter& prologue = version == dwg::DwgVersion::r14 ? parts.before_size : parts.after_size;
  prologue.write_handle(own_code, handle);
  prologue.write_bs(0);                  // no extended data
  if (graphic) prologue.write_b(false);  // no preview
  return parts;
}

// Entity common data as the R2000 and R14 entities of the samples store it:
// by-layer colour, linetype scale 1, visible; the entity mode 0 (owner
// stored), 1 (paper space) or 2 (model space).
inline void write_entity_common(dwg::DwgVersion version, BitWriter& out,
                                std::uint8_t entity_mode = 0) {
  out.write_bb(entity_mode);
  out.write_bl(0);    // reactors
  out.write_b(true);  // R14: linetype by layer; R2000: no links
  if (version == dwg::DwgVersion::r14) {
    out.write_b(true);  // no links
    out.write_bs(256);
  } else {
    out.write_b(false);
    out.write_b(false);
    out.write_rs(256);
  }
  out.write_bd(1.0);
  if (version != dwg::DwgVersion::r14) {
    out.write_bb(0);  // linetype by layer
    out.write_bb(0);  // plot style by layer
  }
  out.write_bs(0);  // visible
  if (version != dwg::DwgVersion::r14) out.write_rc(0);
}

// The type-specific data of a LINE from (x0, y0, 0) to (x1, y1, 0).
inline void write_line_data(dwg::DwgVersion version, BitWriter& data, double x0, double y0,
                            double x1, double y1) {
  if (version == dwg::DwgVersion::r14) {
    data.write_3bd(x0, y0, 0.0);
    data.write_3bd(x1, y1, 0.0);
  } else {
    data.write_b(true);  // z is zero
    data.write_rd(x0);
    data.write_dd(x1, x0);
    data.write_rd(y0);
    data.write_dd(y1, y0);
  }
  data.write_bt(0.0);
  data.write_be(0.0, 0.0, 1.0);
}

inline constexpr std::uint64_t kLineOwner = 0x1F;

// A LINE from (x0, y0, 0) to (x1, y1, 0) with the owner handle only.
inline ObjectParts line_object(dwg::DwgVersion version, std::uint64_t handle, double x0, double y0,
                               double x1, double y1) {
  ObjectParts parts = object_start(version, 19, handle, true);
  write_entity_common(version, parts.after_size);
  write_line_data(version, parts.after_size, x0, y0, x1, y1);
  parts.handles.write_handle(4, kLineOwner);
  return parts;
}

// Non-graphic common data: no reactors.
inline void write_object_common(BitWriter& out) {
  out.write_bl(0);
}

}  // namespace testsupport
