#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "flutter/encodable_value.h"

namespace flutter {

// The standard binary message format: one type byte per value, sizes and
// numbers little-endian, lists of numbers aligned to their element size.
class StandardMessageCodec {
 public:
  static const StandardMessageCodec& GetInstance();

  std::unique_ptr<std::vector<uint8_t>> EncodeMessage(const EncodableValue& message) const;
  // Null when the bytes are not exactly one value.
  std::unique_ptr<EncodableValue> DecodeMessage(const uint8_t* message, size_t message_size) const;

 private:
  StandardMessageCodec() = default;
};

}  // namespace flutter
