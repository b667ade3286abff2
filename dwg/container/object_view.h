#pragma once

#include <cstdint>

#include "dwg/bits/bit_reader.h"
#include "dwg/container/object_locator.h"

namespace dwg {

// Fewest bits of a handle stream worth reading.
inline constexpr std::uint64_t kMinHandleStreamBits = 8;

// One framed object: its handle, its framing and its bytes in the object
// data. Hands out the readers of its main data, string stream and handle
// stream.
class ObjectView {
 public:
  ObjectView(const std::uint8_t* object_data, std::uint64_t data_size, std::uint64_t handle,
             const PreparedObject& framing, bool utf16_text);

  std::uint64_t handle() const { return handle_; }
  std::int32_t type() const { return framing_.type; }
  // The object's bytes after its size fields; null when the framing does
  // not lie within the object data.
  const std::uint8_t* body() const { return body_; }
  // The bytes readable at body(): size_bytes(), or 0 without a body.
  std::uint64_t body_size() const { return body_ != nullptr ? size_bytes() : 0; }
  std::uint64_t size_bytes() const { return framing_.size_bytes; }
  std::uint64_t size_bits() const { return framing_.size_bits; }
  std::uint64_t handle_stream_start() const { return framing_.handle_stream_start; }

  // R14 stores the main-data size inside the main data: the handle stream
  // starts where that says.
  void set_handle_stream_start(std::uint64_t start);

  // The main data, limited to the handle-stream start, with the string
  // stream located from R2007 on.
  BitReader main_reader() const;
  // The main data from `position` to the end of the object, as the entity
  // decoders read it, with the framing's string stream.
  BitReader entity_reader(std::uint64_t position) const;
  // True when the handle stream holds at least kMinHandleStreamBits and
  // lies within the object's bytes.
  bool handle_stream_usable() const;
  // The handle stream, to the end of the object.
  BitReader handle_stream() const { return reader(handle_stream_start(), size_bits()); }
  // A reader over the body, limited to `end` and positioned at `start`.
  BitReader reader(std::uint64_t start, std::uint64_t end) const;

 private:
  std::uint64_t handle_;
  PreparedObject framing_;
  bool utf16_text_;
  std::uint16_t code_page_ = current_code_page();  // looked up once for all the readers
  const std::uint8_t* body_ = nullptr;
};

}  // namespace dwg
