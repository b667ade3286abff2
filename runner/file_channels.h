#pragma once

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_channel.h>
#include <flutter/method_result.h>

#include <memory>
#include <string>
#include <vector>

// Paths handed over by later launches. They are kept until the Dart side asks
// for them with getPendingFiles; after that each one is forwarded with fileOpened.
class IncomingFiles {
 public:
  // False when the path cannot be kept (too many are waiting).
  bool Deliver(const std::string& path, flutter::MethodChannel<>& channel);
  // The kept paths, which are then cleared; from now on paths are forwarded.
  flutter::EncodableList TakePending();

 private:
  std::vector<std::string> pendingPaths;
  bool dartAsked = false;
};

// "morlix/file_opener": "openFile" opens an existing file or folder with the shell.
void HandleFileOpenerCall(const flutter::MethodCall<>& call,
                          std::unique_ptr<flutter::MethodResult<>> result);

// "morlix/incoming_file": "getPendingFiles" answers the kept paths.
void HandleIncomingFileCall(const flutter::MethodCall<>& call,
                            std::unique_ptr<flutter::MethodResult<>> result, IncomingFiles& files);
