/*
 * Connects method calls on one named channel to the binary messenger. InvokeMethod encodes a call
 * with the codec and sends it; when a result is given, the reply is decoded into that result.
 * SetMethodCallHandler installs a messenger handler that decodes each incoming message, wraps the
 * reply in an EnvelopeReply and passes both to the user handler. The handler's answer is then
 * encoded back into an envelope. The channel only borrows the messenger and codec, and the
 * installed lambdas keep the codec pointer, so the codec must outlive them.
 */
#pragma once

#include <flutter_stand_in.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "flutter/binary_messenger.h"
#include "flutter/method_call.h"
#include "flutter/method_codec.h"
#include "flutter/method_result.h"

namespace flutter {

template <typename T = EncodableValue>
using MethodCallHandler =
    std::function<void(const MethodCall<T>& call, std::unique_ptr<MethodResult<T>> result)>;

// Answers one call from the Dart side through its reply; an unanswered call is
// answered as not implemented when the result is dropped.
template <typename T>
class EnvelopeReply final : public MethodResult<T> {
 public:
  EnvelopeReply(BinaryReply reply, const MethodCodec<T>* codec)
      : reply_(std::move(reply)), codec_(codec) {}
  // An unanswered reply still gets one answer, the empty not-implemented envelope.
  ~EnvelopeReply() override {
    if (reply_) NotImplementedInternal();
  }

 protected:
  void SuccessInternal(const T* result) override { Send(codec_->EncodeSuccessEnvelope(result)); }
  void ErrorInternal(const std::string& code, const std::string& message,
                     const T* details) override {
    Send(codec_->EncodeErrorEnvelope(code, message, details));
  }
  void NotImplementedInternal() override { Send(std::make_unique<std::vector<uint8_t>>()); }

 private:
  void Send(std::unique_ptr<std::vector<uint8_t>> bytes) {
    if (!reply_) return;
    // Moves the reply out and clears it before calling, so any later Send or the destructor finds
    // it empty and the call is answered once.
    auto reply = std::move(reply_);
    reply_ = nullptr;
    reply(bytes->data(), bytes->size());
  }

  BinaryReply reply_;
  const MethodCodec<T>* codec_;
};

// Method calls on one named channel. The handler stays with the messenger
// after the channel object is gone.
template <typename T = EncodableValue>
class MethodChannel {
 public:
  MethodChannel(BinaryMessenger* messenger, const std::string& name, const MethodCodec<T>* codec)
      : messenger_(messenger), name_(name), codec_(codec) {}
  // Appends a line to the log so the channel's release can be seen; the handler already set is
  // kept.
  ~MethodChannel() { FlutterStandInRecord(("channel " + name_ + " released").c_str()); }
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  // Without a result the call is sent and no answer awaited.
  void InvokeMethod(const std::string& method, std::unique_ptr<T> arguments,
                    std::unique_ptr<MethodResult<T>> result = nullptr) {
    const MethodCall<T> call(method, std::move(arguments));
    const auto message = codec_->EncodeMethodCall(call);
    // With no result, nothing waits on the reply.
    if (!result) {
      messenger_->Send(name_, message->data(), message->size());
      return;
    }
    // The reply callback is a std::function, which must be copyable, so the result is moved into a
    // shared_ptr that the lambda can copy.
    auto shared_result = std::shared_ptr<MethodResult<T>>(std::move(result));
    const auto* codec = codec_;
    messenger_->Send(name_, message->data(), message->size(),
                     [shared_result, codec](const uint8_t* reply, size_t reply_size) {
                       codec->DecodeAndProcessResponseEnvelope(reply, reply_size,
                                                               shared_result.get());
                     });
  }

  void SetMethodCallHandler(MethodCallHandler<T> handler) const {
    // A null handler clears the channel's handler in the messenger.
    if (!handler) {
      messenger_->SetMessageHandler(name_, nullptr);
      return;
    }
    const auto* codec = codec_;
    messenger_->SetMessageHandler(
        name_, [handler, codec](const uint8_t* message, size_t message_size, BinaryReply reply) {
          // Built before decoding, so even an undecodable message gets an answer when this result
          // is destroyed.
          auto result = std::make_unique<EnvelopeReply<T>>(std::move(reply), codec);
          auto call = codec->DecodeMethodCall(message, message_size);
          if (!call) return;  // dropping the result answers not implemented
          handler(*call, std::move(result));
        });
  }

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  const MethodCodec<T>* codec_;
};

}  // namespace flutter
