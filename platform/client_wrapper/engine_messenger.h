#pragma once

#include <flutter_windows.h>

#include <map>
#include <memory>
#include <string>

#include "flutter/binary_messenger.h"

namespace flutter {

// BinaryMessenger over the embedding's messenger. It keeps the handlers, so
// they outlive the channels that set them.
class EngineMessenger final : public BinaryMessenger {
 public:
  explicit EngineMessenger(FlutterDesktopMessengerRef messenger) : messenger_(messenger) {}

  void Send(const std::string& channel, const uint8_t* message, size_t message_size,
            BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

 private:
  FlutterDesktopMessengerRef messenger_;
  std::map<std::string, std::unique_ptr<BinaryMessageHandler>> handlers_;
};

}  // namespace flutter
