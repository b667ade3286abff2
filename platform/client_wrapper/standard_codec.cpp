/*
 * Implements the standard message and method codecs on top of StandardCodecWriter and
 * StandardCodecReader. Encoding goes through EncodeValues, which writes an optional envelope byte
 * and then a sequence of values into a fresh buffer. A method call is a name string followed by
 * its arguments. A success envelope is byte 0 and one value, and an error envelope is byte 1
 * followed by code, message and details. Decoding a message or method call rejects trailing bytes
 * and values of the wrong type.
 */
#include "flutter/standard_message_codec.h"
#include "flutter/standard_method_codec.h"
#include "platform/client_wrapper/standard_codec_serializer.h"

#include <optional>

namespace flutter {

namespace {

// Lead bytes of a response envelope, which DecodeAndProcessResponseEnvelope reads to choose
// between success and error.
constexpr uint8_t kSuccessEnvelope = 0;
constexpr uint8_t kErrorEnvelope = 1;

// Null entries are written as null values.
std::unique_ptr<std::vector<uint8_t>> EncodeValues(
    std::optional<uint8_t> lead, std::initializer_list<const EncodableValue*> values) {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  StandardCodecWriter writer(*bytes);
  if (lead) writer.WriteByte(*lead);
  // A null pointer, such as absent arguments or an absent result, is written as an encoded null,
  // so the reader always finds the expected number of values.
  for (const auto* value : values) writer.WriteValue(value ? *value : EncodableValue());
  return bytes;
}

}  // namespace

const StandardMessageCodec& StandardMessageCodec::GetInstance() {
  // A function-local static is initialized once, even with concurrent first calls, and every
  // caller shares the same instance.
  static const StandardMessageCodec instance;
  return instance;
}

std::unique_ptr<std::vector<uint8_t>> StandardMessageCodec::EncodeMessage(
    const EncodableValue& message) const {
  return EncodeValues(std::nullopt, {&message});
}

std::unique_ptr<EncodableValue> StandardMessageCodec::DecodeMessage(const uint8_t* message,
                                                                    size_t message_size) const {
  StandardCodecReader reader(message, message_size);
  auto value = std::make_unique<EncodableValue>();
  // A buffer holding one valid value followed by extra bytes is rejected as a whole, so nullptr
  // means the input did not decode.
  if (!reader.ReadValue(*value) || !reader.AtEnd()) return nullptr;
  return value;
}

const StandardMethodCodec& StandardMethodCodec::GetInstance() {
  static const StandardMethodCodec instance;
  return instance;
}

std::unique_ptr<MethodCall<EncodableValue>> StandardMethodCodec::DecodeMethodCall(
    const uint8_t* message, size_t message_size) const {
  StandardCodecReader reader(message, message_size);
  EncodableValue name;
  auto arguments = std::make_unique<EncodableValue>();
  if (!reader.ReadValue(name) || !reader.ReadValue(*arguments) || !reader.AtEnd()) return nullptr;
  const auto* method_name = std::get_if<std::string>(&name);
  // The first value must be a string; any other type fails the decode even if it is well formed.
  if (method_name == nullptr) return nullptr;
  return std::make_unique<MethodCall<EncodableValue>>(*method_name, std::move(arguments));
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeMethodCall(
    const MethodCall<EncodableValue>& method_call) const {
  const EncodableValue name(method_call.method_name());
  return EncodeValues(std::nullopt, {&name, method_call.arguments()});
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeSuccessEnvelope(
    const EncodableValue* result) const {
  return EncodeValues(kSuccessEnvelope, {result});
}

std::unique_ptr<std::vector<uint8_t>> StandardMethodCodec::EncodeErrorEnvelope(
    const std::string& error_code, const std::string& error_message,
    const EncodableValue* error_details) const {
  const EncodableValue code(error_code);
  // An empty message is sent as null, and decoding maps null back to an empty string, so both
  // reach the same Error call.
  const EncodableValue message =
      error_message.empty() ? EncodableValue() : EncodableValue(error_message);
  return EncodeValues(kErrorEnvelope, {&code, &message, error_details});
}

bool StandardMethodCodec::DecodeAndProcessResponseEnvelope(
    const uint8_t* response, size_t response_size, MethodResult<EncodableValue>* result) const {
  // An empty response is reported as NotImplemented and counts as processed, not as malformed.
  if (response_size == 0) {
    result->NotImplemented();
    return true;
  }
  StandardCodecReader reader(response, response_size);
  uint8_t kind = 0;
  if (!reader.ReadByte(kind)) return false;
  if (kind == kSuccessEnvelope) {
    EncodableValue value;
    if (!reader.ReadValue(value) || !reader.AtEnd()) return false;
    // Example: the bytes 0, 0 are a success envelope holding null, which gives Success() with no
    // value.
    if (value.IsNull()) {
      result->Success();
    } else {
      result->Success(value);
    }
    return true;
  }
  if (kind != kErrorEnvelope) return false;
  EncodableValue code;
  EncodableValue message;
  EncodableValue details;
  if (!reader.ReadValue(code) || !reader.ReadValue(message) || !reader.ReadValue(details)) {
    return false;
  }
  const auto* code_text = std::get_if<std::string>(&code);
  const auto* message_text = std::get_if<std::string>(&message);
  // The code must be a string, while the message may be a string or null; any other type makes the
  // envelope malformed.
  if (code_text == nullptr || (message_text == nullptr && !message.IsNull())) return false;
  const std::string message_string = message_text ? *message_text : std::string();
  // Null details select the two-argument Error, so the result is never handed a null details
  // value.
  if (details.IsNull()) {
    result->Error(*code_text, message_string);
  } else {
    result->Error(*code_text, message_string, details);
  }
  return true;
}

}  // namespace flutter
