// The standard message format, byte for byte.
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// Takes int so that byte values can be written as plain literals; each must fit in uint8_t.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<uint8_t>(values.begin(), values.end());
}

std::vector<uint8_t> Concat(std::vector<uint8_t> first, const std::string& text) {
  first.insert(first.end(), text.begin(), text.end());
  return first;
}

const auto& MessageCodec() {
  return flutter::StandardMessageCodec::GetInstance();
}
const auto& MethodCodec() {
  return flutter::StandardMethodCodec::GetInstance();
}

struct WireCase {
  const char* name;
  EncodableValue value;
  std::vector<uint8_t> bytes;
};

TEST(StandardMessageCodec, EncodesEachKindInTheStandardFormatAndDecodesItBack) {
  // 300 and 70000 characters pass the one-byte and the 16-bit size limits respectively.
  const std::string long_text(300, 'x');
  const std::string huge_text(70000, 'y');
  // Each value is a type byte followed by its data, little-endian. Sizes and counts below 254 take
  // one byte; 254 announces a 16-bit size and 255 a 32-bit one. So 300 (0x012C) is written 254 2C
  // 01, and 70000 (0x011170) is written 255 70 11 01 00. A float64, or a typed list's elements,
  // start at a multiple of their width from the message start, so 1.0 is preceded by seven zero
  // bytes after its type byte.
  const std::vector<WireCase> cases = {
      {"null", EncodableValue(), Bytes({0})},
      {"true", EncodableValue(true), Bytes({1})},
      {"false", EncodableValue(false), Bytes({2})},
      {"int32", EncodableValue(int32_t{-2}), Bytes({3, 0xfe, 0xff, 0xff, 0xff})},
      {"int64", EncodableValue(int64_t{1} << 32), Bytes({4, 0, 0, 0, 0, 1, 0, 0, 0})},
      {"float64 aligned to 8", EncodableValue(1.0),
       Bytes({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
      {"string", EncodableValue("hi"), Bytes({7, 2, 'h', 'i'})},
      {"string with 16-bit size", EncodableValue(long_text),
       Concat(Bytes({7, 254, 0x2c, 0x01}), long_text)},
      {"string with 32-bit size", EncodableValue(huge_text),
       Concat(Bytes({7, 255, 0x70, 0x11, 0x01, 0x00}), huge_text)},
      {"uint8 list", EncodableValue(std::vector<uint8_t>{1, 2}), Bytes({8, 2, 1, 2})},
      {"int32 list aligned to 4", EncodableValue(std::vector<int32_t>{1}),
       Bytes({9, 1, 0, 0, 1, 0, 0, 0})},
      {"int64 list aligned to 8", EncodableValue(std::vector<int64_t>{-1}),
       Bytes({10, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
      {"float64 list aligned to 8", EncodableValue(std::vector<double>{1.0}),
       Bytes({11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
      {"float32 list aligned to 4", EncodableValue(std::vector<float>{1.0f}),
       Bytes({14, 1, 0, 0, 0, 0, 0x80, 0x3f})},
      {"list", EncodableValue(EncodableList{EncodableValue(true), EncodableValue()}),
       Bytes({12, 2, 1, 0})},
      {"map", EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue(int32_t{1})}}),
       Bytes({13, 1, 7, 1, 'a', 3, 1, 0, 0, 0})},
  };
  for (const auto& wire : cases) {
    SCOPED_TRACE(wire.name);
    const auto encoded = MessageCodec().EncodeMessage(wire.value);
    EXPECT_EQ(*encoded, wire.bytes);
    const auto decoded = MessageCodec().DecodeMessage(wire.bytes.data(), wire.bytes.size());
    ASSERT_NE(decoded, nullptr);
    // Decoded values are checked by encoding them again, so one comparison covers every kind of
    // value.
    EXPECT_EQ(*MessageCodec().EncodeMessage(*decoded), wire.bytes);
  }
}

TEST(StandardMessageCodec, RejectsMalformedBytes) {
  // Each case claims more data than it holds, has an unknown type byte or, in the last case,
  // leaves a byte after a complete value. The test expects a null result rather than a partial
  // value.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"truncated int32", Bytes({3, 1, 0})},
      {"string longer than the buffer", Bytes({7, 5, 'a'})},
      {"list count beyond the buffer", Bytes({12, 255, 0xff, 0xff, 0xff, 0xff, 0})},
      {"int64 list count beyond the buffer", Bytes({10, 255, 0xff, 0xff, 0xff, 0x1f})},
      {"map count beyond the buffer", Bytes({13, 254, 0xff, 0xff, 0, 0})},
      {"unknown type", Bytes({15})},
      {"trailing byte", Bytes({1, 1})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(MessageCodec().DecodeMessage(bytes.data(), bytes.size()), nullptr);
  }
}

TEST(StandardMessageCodec, RejectsNestingBeyondItsDepthLimit) {
  std::vector<uint8_t> nested;
  // 100000 one-element lists nested inside each other and ending in null: 200001 well-formed bytes
  // that the test expects the decoder to refuse.
  for (int i = 0; i < 100000; ++i) nested.insert(nested.end(), {12, 1});
  nested.push_back(0);
  EXPECT_EQ(MessageCodec().DecodeMessage(nested.data(), nested.size()), nullptr);
}

// Records how a response envelope was answered.
class CapturingResult final : public flutter::MethodResult<EncodableValue> {
 public:
  // Stays empty until the codec answers the result, and remains empty when decoding fails.
  std::string outcome;

 protected:
  void SuccessInternal(const EncodableValue* result) override {
    outcome = "success " + std::string(result ? "value" : "null");
  }
  void ErrorInternal(const std::string& code, const std::string& message,
                     const EncodableValue* details) override {
    outcome = "error " + code + "/" + message + (details ? "/details" : "");
  }
  void NotImplementedInternal() override { outcome = "not implemented"; }
};

TEST(StandardMethodCodec, EncodesCallsAndEnvelopesAlignedFromTheStartOfTheMessage) {
  // A call is its name followed by its argument, and the double's padding counts from the message
  // start. 'm' ends at offset 2 and the type byte 6 sits at offset 3; four zeros then pad to
  // offset 8, where 2.0 begins.
  const flutter::MethodCall<> call("m", std::make_unique<EncodableValue>(2.0));
  EXPECT_EQ(*MethodCodec().EncodeMethodCall(call),
            Bytes({7, 1, 'm', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}));

  const EncodableValue answer(true);
  // A success envelope is 0 followed by the value (1 for true, 0 for null). An error envelope is 1
  // followed by code, message and details, which are null here.
  EXPECT_EQ(*MethodCodec().EncodeSuccessEnvelope(&answer), Bytes({0, 1}));
  EXPECT_EQ(*MethodCodec().EncodeSuccessEnvelope(), Bytes({0, 0}));
  EXPECT_EQ(*MethodCodec().EncodeErrorEnvelope("bad", "No."),
            Bytes({1, 7, 3, 'b', 'a', 'd', 7, 3, 'N', 'o', '.', 0}));
}

TEST(StandardMethodCodec, DecodesCallsAndAnswers) {
  const auto call_bytes = Bytes({7, 8, 'o', 'p', 'e', 'n', 'F', 'i', 'l', 'e', 7, 1, 'a'});
  const auto call = MethodCodec().DecodeMethodCall(call_bytes.data(), call_bytes.size());
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->method_name(), "openFile");
  ASSERT_NE(call->arguments(), nullptr);
  EXPECT_EQ(std::get<std::string>(*call->arguments()), "a");
  // An int32 where the method name string belongs means the bytes are not a call.
  const auto not_a_call = Bytes({3, 1, 0, 0, 0, 0});
  EXPECT_EQ(MethodCodec().DecodeMethodCall(not_a_call.data(), not_a_call.size()), nullptr);

  // An empty envelope means the method was not implemented. In the last case the message is null
  // (0) and the details are true (1).
  const std::vector<std::pair<std::vector<uint8_t>, std::string>> answers = {
      {{}, "not implemented"},
      {Bytes({0, 0}), "success null"},
      {Bytes({0, 7, 1, 'x'}), "success value"},
      {Bytes({1, 7, 1, 'e', 7, 1, 'm', 0}), "error e/m"},
      {Bytes({1, 7, 1, 'e', 0, 1}), "error e//details"},
  };
  for (const auto& [bytes, outcome] : answers) {
    CapturingResult result;
    EXPECT_TRUE(
        MethodCodec().DecodeAndProcessResponseEnvelope(bytes.data(), bytes.size(), &result));
    EXPECT_EQ(result.outcome, outcome);
  }
  CapturingResult unanswered;
  // 2 is neither a success nor an error envelope, so decoding fails and the result is never
  // answered.
  const auto garbage = Bytes({2});
  EXPECT_FALSE(
      MethodCodec().DecodeAndProcessResponseEnvelope(garbage.data(), garbage.size(), &unanswered));
  EXPECT_EQ(unanswered.outcome, "");
}

}  // namespace
