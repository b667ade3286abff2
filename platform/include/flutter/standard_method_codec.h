/*
 * Declares the codec that encodes method calls and their success and error envelopes in the
 * standard message format, and decodes them back; the runner's channels are built with it.
 */
#pragma once

#include "flutter/encodable_value.h"
#include "flutter/method_codec.h"

namespace flutter {

// Method calls and envelopes in the standard message format.
class StandardMethodCodec final : public MethodCodec<EncodableValue> {
 public:
  // The single shared instance: the private constructor allows no other, and channels keep a
  // pointer to it.
  static const StandardMethodCodec& GetInstance();

  std::unique_ptr<MethodCall<EncodableValue>> DecodeMethodCall(const uint8_t* message,
                                                               size_t message_size) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeMethodCall(
      const MethodCall<EncodableValue>& method_call) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeSuccessEnvelope(
      const EncodableValue* result = nullptr) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeErrorEnvelope(
      const std::string& error_code, const std::string& error_message = "",
      const EncodableValue* error_details = nullptr) const override;
  // False when the bytes are not an envelope; an empty response means not implemented.
  bool DecodeAndProcessResponseEnvelope(const uint8_t* response, size_t response_size,
                                        MethodResult<EncodableValue>* result) const override;

 private:
  StandardMethodCodec() = default;
};

}  // namespace flutter
