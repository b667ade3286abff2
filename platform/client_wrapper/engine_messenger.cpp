/*
 * Bridges the BinaryMessenger interface to the embedding's C messenger. Send wraps a reply
 * callback in a heap copy that ForwardReply frees after calling it. SetMessageHandler keeps each
 * handler in handlers_, so the raw pointer given to the embedding as user data stays valid until
 * that channel's handler is replaced or cleared.
 */
#include "platform/client_wrapper/engine_messenger.h"

namespace flutter {

namespace {

void ForwardReply(const uint8_t* data, size_t data_size, void* user_data) {
  // Holding the pointer in a unique_ptr frees the heap copy made in Send as soon as this reply has
  // run.
  const std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
  (*reply)(data, data_size);
}

void ForwardMessage(FlutterDesktopMessengerRef messenger, const FlutterDesktopMessage* message,
                    void* user_data) {
  const auto* handler = static_cast<const BinaryMessageHandler*>(user_data);
  // The messenger and response handle are captured by value, so the reply closure does not keep
  // the message pointer.
  const auto* response_handle = message->response_handle;
  (*handler)(message->message, message->message_size,
             [messenger, response_handle](const uint8_t* reply, size_t reply_size) {
               FlutterDesktopMessengerSendResponse(messenger, response_handle, reply, reply_size);
             });
}

}  // namespace

void EngineMessenger::Send(const std::string& channel, const uint8_t* message, size_t message_size,
                           BinaryReply reply) const {
  if (!reply) {
    FlutterDesktopMessengerSend(messenger_, channel.c_str(), message, message_size);
    return;
  }
  auto* user_data = new BinaryReply(std::move(reply));
  if (!FlutterDesktopMessengerSendWithReply(messenger_, channel.c_str(), message, message_size,
                                            ForwardReply, user_data)) {
    // When the send reports failure the heap copy is deleted here; otherwise ForwardReply deletes
    // it.
    delete user_data;
  }
}

void EngineMessenger::SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
  if (!handler) {
    // Clearing the embedding's callback before erasing the stored handler means the embedding is
    // not left holding a pointer to a freed handler.
    FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), nullptr, nullptr);
    handlers_.erase(channel);
    return;
  }
  auto stored = std::make_unique<BinaryMessageHandler>(std::move(handler));
  // The new handler is registered before the map entry is replaced, so the old handler is freed
  // only after the embedding points at the new one.
  FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), ForwardMessage, stored.get());
  handlers_[channel] = std::move(stored);
}

}  // namespace flutter
