#pragma once

#include <flutter/binary_messenger.h>
#include <flutter/method_result.h>

#include <memory>
#include <string>

// The channel "morlix/incoming_file" and the paths handed over by later
// launches. Each path reaches the Dart side once and in arrival order: by
// "fileOpened", or, when no Dart handler took it, in the answer to a later
// "getPendingFiles". A path without a handler is kept and sent again, oldest
// first, when the next path arrives; once a "fileOpened" is handled, every
// kept path is sent, and later paths at once.
class IncomingFiles {
 public:
  explicit IncomingFiles(flutter::BinaryMessenger* messenger);
  ~IncomingFiles();
  IncomingFiles(const IncomingFiles&) = delete;
  IncomingFiles& operator=(const IncomingFiles&) = delete;

  // False when the path cannot be taken (too many are waiting).
  bool Deliver(const std::string& path);
  // Answers "getPendingFiles" with the kept paths, once no answer to a
  // "fileOpened" can still add to them.
  void TakePending(std::unique_ptr<flutter::MethodResult<>> result);

 private:
  class Queue;
  std::shared_ptr<Queue> queue;
};
