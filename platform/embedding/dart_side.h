#pragma once

#include <windows.h>

#include <flutter_messenger.h>

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace stand_in {

// Plays the Dart program: steps from FLUTTER_STAND_IN_DART, separated by '|':
//   listen CHANNEL                 answer native calls on CHANNEL (recorded); a call
//                                  on any other channel is dropped: not implemented
//   call CHANNEL METHOD [s:TEXT|i:NUMBER]  call a native handler, record the reply
//   hang PATH                      block the UI thread until PATH exists (at most 60 s)
//   wait PATH                      go on once PATH exists (the loop keeps running)
//   close                          ask the top-level window to close
// The steps start after the first frame, one message-loop turn at a time.
// Answers to the native side's messages arrive later, from the message loop.
class DartSide {
 public:
  DartSide(FlutterDesktopMessengerRef messenger, std::wstring script);

  // view: the window whose messages drive the steps and the answers.
  void Attach(HWND view);
  void Start();
  void RunSteps();
  void OnTimer();

  // A message from the native side; its answer goes to reply (may be null).
  void Receive(const std::string& channel, const uint8_t* message, size_t size,
               FlutterDesktopBinaryReply reply, void* user_data);
  // Hands the oldest waiting answer to its reply.
  void DeliverAnswer();
  // The native side's answer to a call of the Dart side; takes the handle.
  void OnResponse(const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
                  size_t size);

 private:
  struct Answer {
    std::vector<uint8_t> bytes;
    FlutterDesktopBinaryReply reply;
    void* user_data;
  };

  std::vector<uint8_t> AnswerFor(const std::string& channel, const uint8_t* message, size_t size);
  void Call(const std::string& channel, const std::string& method, const std::string& argument);

  FlutterDesktopMessengerRef messenger_;
  std::vector<std::string> steps_;
  size_t next_step_ = 0;
  std::set<std::string> listening_;
  std::wstring awaited_path_;
  std::deque<Answer> answers_;
  HWND view_ = nullptr;
};

// The native handler of one channel, called for messages from the Dart side.
struct NativeHandler {
  FlutterDesktopMessageCallback callback = nullptr;
  void* user_data = nullptr;
};

}  // namespace stand_in
