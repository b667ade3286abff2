/*
 * Plays the Dart side of the embedding from a step script split on '|'. Attach must come first,
 * because every posted message and timer targets the attached view. Start posts a step message,
 * and RunSteps then executes steps until the script ends or a wait step parks it behind a timer,
 * which OnTimer resumes. Calls toward native code are encoded with the standard method codec and
 * passed directly to the callback in the messenger's handler map; the native response comes back
 * through OnResponse. Messages from native code are decoded and answered in Receive, but each
 * answer is queued and handed back later by DeliverAnswer, one per posted answer message.
 */
#include "platform/embedding/dart_side.h"

#include <flutter/standard_method_codec.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/embedding/embedding.h"
#include "platform/embedding/record.h"
#include "platform/embedding/text.h"
#include "platform/embedding/view_messages.h"

namespace stand_in {

namespace {

using flutter::EncodableValue;

const flutter::StandardMethodCodec& Codec() {
  return flutter::StandardMethodCodec::GetInstance();
}

// Strips only spaces from both ends, and all-space or empty text gives an empty string; "  a b "
// has its first non-space at 2 and last at 4, giving substr(2, 3) = "a b".
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Looping while start <= size also takes the piece after the last '|'; "listen a||close" yields
// "listen a", an empty piece that is dropped, then "close", while an empty script yields no steps.
std::vector<std::string> SplitSteps(const std::string& script) {
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= script.size()) {
    // With no '|' left, find returns npos and min clamps the end to the script's length.
    const size_t end = std::min(script.find('|', start), script.size());
    const std::string step = Trimmed(script.substr(start, end - start));
    if (!step.empty()) steps.push_back(step);
    start = end + 1;
  }
  return steps;
}

// Splits off the first word; text keeps the rest.
std::string TakeWord(std::string& text) {
  const size_t space = text.find(' ');
  std::string word = text.substr(0, space);
  // Without a space the whole text is the word and nothing remains; "call ch m s:x" gives "call"
  // and leaves "ch m s:x", and Trimmed drops any extra spaces between words.
  text = space == std::string::npos ? std::string() : Trimmed(text.substr(space + 1));
  return word;
}

// "s:TEXT" a string, "i:NUMBER" an int32, nothing a null argument.
std::unique_ptr<EncodableValue> ParseArgument(const std::string& argument) {
  if (argument.rfind("s:", 0) == 0) return std::make_unique<EncodableValue>(argument.substr(2));
  if (argument.rfind("i:", 0) == 0) {
    // strtol reads the digits after the prefix, giving 0 when there are none, and the long is
    // narrowed to int32.
    return std::make_unique<EncodableValue>(
        static_cast<int32_t>(std::strtol(argument.c_str() + 2, nullptr, 10)));
  }
  // Any argument without either prefix becomes a null value, not only an empty one.
  return std::make_unique<EncodableValue>();
}

// Records the native side's answer to one call from the Dart side.
class RecordingResult final : public flutter::MethodResult<EncodableValue> {
 public:
  explicit RecordingResult(std::string prefix) : prefix_(std::move(prefix)) {}

 protected:
  void SuccessInternal(const EncodableValue* result) override {
    // The prefix holds the channel and method, so a line reads like "dart reply ch m success 5".
    Record(prefix_ + " success " + (result ? Describe(*result) : "null"));
  }
  void ErrorInternal(const std::string& code, const std::string& message,
                     const EncodableValue* details) override {
    Record(prefix_ + " error " + code + " \"" + message + "\" details " +
           (details ? Describe(*details) : "null"));
  }
  void NotImplementedInternal() override { Record(prefix_ + " not implemented"); }

 private:
  std::string prefix_;
};

// The wait timer polls every 50 ms; a hang step gives up after 60000 ms.
constexpr UINT_PTR kWaitTimer = 1;
constexpr UINT kWaitPeriodMs = 50;
constexpr ULONGLONG kHangLimitMs = 60000;

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Blocks the calling thread, without pumping messages, until path exists.
void HangUntilExists(const std::wstring& path) {
  // The deadline is fixed once, and the script continues either when the path appears or when the
  // limit passes.
  const ULONGLONG end = GetTickCount64() + kHangLimitMs;
  while (!Exists(path) && GetTickCount64() < end) Sleep(kWaitPeriodMs);
}

}  // namespace

// The script is converted to UTF-8 before splitting, so steps are UTF-8 and paths are widened
// again where they are used.
DartSide::DartSide(FlutterDesktopMessengerRef messenger, std::wstring script)
    : messenger_(messenger), steps_(SplitSteps(ToUtf8(script))) {}

void DartSide::Attach(HWND view) {
  view_ = view;
}

// Posting instead of running means the first steps run from the view's message loop after the
// frame that called Start has finished.
void DartSide::Start() {
  PostMessageW(view_, kDartStepMessage, 0, 0);
}

// next_step_ advances before a step runs, so after a wait step returns, the next call resumes at
// the following step.
void DartSide::RunSteps() {
  while (next_step_ < steps_.size()) {
    std::string rest = steps_[next_step_++];
    const std::string verb = TakeWord(rest);
    // Every step is logged with its verb and remaining text before it runs, including unknown
    // verbs.
    Record("dart " + verb + (rest.empty() ? "" : " " + rest));
    if (verb == "listen") {
      listening_.insert(rest);
    } else if (verb == "call") {
      const std::string channel = TakeWord(rest);
      const std::string method = TakeWord(rest);
      // Everything after the method name, spaces included, is the argument.
      Call(channel, method, rest);
    } else if (verb == "hang") {
      // No messages are pumped here, so posted frames, answers and timers stay queued until this
      // returns.
      HangUntilExists(ToWide(rest));
    } else if (verb == "wait") {
      // Returns without running later steps; reusing kWaitTimer replaces any earlier timer with
      // that id.
      awaited_path_ = ToWide(rest);
      SetTimer(view_, kWaitTimer, kWaitPeriodMs, nullptr);
      return;
    } else if (verb == "close") {
      // Only posts the close request; later steps still run in this same turn.
      PostMessageW(GetAncestor(view_, GA_ROOT), WM_CLOSE, 0, 0);
    } else {
      Record("dart unknown step");
    }
  }
}

void DartSide::OnTimer() {
  if (!Exists(awaited_path_)) return;
  // Killing the timer first stops further ticks from running RunSteps again; a later wait step
  // sets it anew.
  KillTimer(view_, kWaitTimer);
  RunSteps();
}

void DartSide::Receive(const std::string& channel, const uint8_t* message, size_t size,
                       FlutterDesktopBinaryReply reply, void* user_data) {
  // The answer is computed and logged at once, in send order; with a null reply it is then
  // discarded and nothing is posted.
  auto bytes = AnswerFor(channel, message, size);
  if (reply == nullptr) return;
  // Each kDartAnswerMessage delivers exactly one queued answer, oldest first.
  answers_.push_back({std::move(bytes), reply, user_data});
  PostMessageW(view_, kDartAnswerMessage, 0, 0);
}

void DartSide::DeliverAnswer() {
  if (answers_.empty()) return;
  // The answer is moved out and popped before the reply runs, so a reply that sends again and
  // queues another answer leaves this one intact.
  const Answer answer = std::move(answers_.front());
  answers_.pop_front();
  // A not-implemented answer reaches the reply as zero bytes.
  answer.reply(answer.bytes.data(), answer.bytes.size(), answer.user_data);
}

// An empty answer means no handler: not implemented.
std::vector<uint8_t> DartSide::AnswerFor(const std::string& channel, const uint8_t* message,
                                         size_t size) {
  const auto call = Codec().DecodeMethodCall(message, size);
  if (!call) {
    Record("dart received undecodable message on " + channel);
    return {};
  }
  const std::string argument = call->arguments() ? Describe(*call->arguments()) : "null";
  // Calls on channels never listened to are still decoded and logged as dropped, then answered
  // empty.
  if (listening_.count(channel) == 0) {
    Record("dart dropped " + channel + " " + call->method_name() + " " + argument);
    return {};
  }
  Record("dart received " + channel + " " + call->method_name() + " " + argument);
  // A listened channel answers every method with success and no value.
  return *Codec().EncodeSuccessEnvelope();
}

void DartSide::Call(const std::string& channel, const std::string& method,
                    const std::string& argument) {
  // A channel without a native callback is logged as missing and nothing is sent.
  const auto found = messenger_->handlers.find(channel);
  if (found == messenger_->handlers.end()) {
    Record("dart reply " + channel + " " + method + " missing handler");
    return;
  }
  const flutter::MethodCall<EncodableValue> call(method, ParseArgument(argument));
  const auto bytes = Codec().EncodeMethodCall(call);
  // The handle carries channel and method to the response; OnResponse takes and deletes it.
  auto* handle = new FlutterDesktopMessageResponseHandle{channel, method};
  // The message points into local bytes and channel, which live only until the synchronous
  // callback below returns.
  const FlutterDesktopMessage message = {sizeof(FlutterDesktopMessage), channel.c_str(),
                                         bytes->data(), bytes->size(), handle};
  found->second.callback(messenger_, &message, found->second.user_data);
}

void DartSide::OnResponse(const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
                          size_t size) {
  // Owning the handle at once deletes it on every path, including an undecodable response.
  const std::unique_ptr<const FlutterDesktopMessageResponseHandle> owned(handle);
  const std::string prefix = "dart reply " + owned->channel + " " + owned->method;
  RecordingResult result(prefix);
  // On a decoded envelope the codec calls one of RecordingResult's hooks; false means it could not
  // be decoded.
  if (!Codec().DecodeAndProcessResponseEnvelope(data, size, &result))
    Record(prefix + " undecodable");
}

}  // namespace stand_in
