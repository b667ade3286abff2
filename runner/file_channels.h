#pragma once

#include <flutter/method_call.h>
#include <flutter/method_result.h>

#include <memory>

class IncomingFiles;

// "morlix/file_opener": "openFile" opens an existing file or folder with the shell.
void HandleFileOpenerCall(const flutter::MethodCall<>& call,
                          std::unique_ptr<flutter::MethodResult<>> result);

// "morlix/incoming_file": "getPendingFiles" answers the kept paths.
void HandleIncomingFileCall(const flutter::MethodCall<>& call,
                            std::unique_ptr<flutter::MethodResult<>> result, IncomingFiles& files);
