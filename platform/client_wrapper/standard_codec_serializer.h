#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flutter/encodable_value.h"

namespace flutter {

// Appends values in the standard message format; alignment counts from the
// start of the buffer.
class StandardCodecWriter {
 public:
  explicit StandardCodecWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  void WriteByte(uint8_t byte) { bytes_.push_back(byte); }
  void WriteValue(const EncodableValue& value);

 private:
  void WriteSize(size_t size);
  void WriteBytes(const void* data, size_t size);
  void Align(size_t alignment);
  template <typename Element>
  void WriteNumberList(const std::vector<Element>& list, size_t alignment);

  std::vector<uint8_t>& bytes_;
};

// Reads values in the standard message format; every read is bounded by the
// buffer. After a failed read the reader's position is unspecified.
class StandardCodecReader {
 public:
  StandardCodecReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ReadByte(uint8_t& byte);
  bool ReadValue(EncodableValue& value);
  bool AtEnd() const { return position_ == size_; }

 private:
  bool ReadValueAtDepth(EncodableValue& value, int depth);
  bool ReadTyped(uint8_t type, EncodableValue& value, int depth);
  bool ReadSize(size_t& size);
  bool ReadBytes(void* out, size_t size);
  bool Align(size_t alignment);
  size_t Remaining() const { return size_ - position_; }
  template <typename Element>
  bool ReadNumberList(EncodableValue& value, size_t alignment);
  bool ReadList(EncodableValue& value, int depth);
  bool ReadMap(EncodableValue& value, int depth);

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace flutter
