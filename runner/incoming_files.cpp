#include "runner/incoming_files.h"

#include <flutter/method_channel.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "runner/file_channels.h"
#include "runner/runner_names.h"

namespace {

// Paths waiting for the Dart side, kept or awaiting an answer.
constexpr size_t kMaxWaitingFiles = 64;

}  // namespace

// The waiting paths by arrival. Answers to "fileOpened" hold only a weak
// reference: one arriving after the window closed finds nothing.
class IncomingFiles::Queue : public std::enable_shared_from_this<Queue> {
 public:
  explicit Queue(flutter::BinaryMessenger* messenger)
      : channel(messenger, kIncomingFileChannel, &flutter::StandardMethodCodec::GetInstance()) {}

  flutter::MethodChannel<> channel;

  bool Add(const std::string& path);
  void Ask(std::unique_ptr<flutter::MethodResult<>> result);

 private:
  struct Waiting {
    std::string path;
    bool sent = false;  // a "fileOpened" for it awaits its answer
  };
  using Entry = std::map<uint64_t, Waiting>::value_type;

  void Send(Entry& entry);
  void SendOldest();
  void SendKept();
  void OnAnswer(uint64_t arrival, bool handled);
  void AnswerAskers();
  flutter::EncodableList TakeKept();

  std::map<uint64_t, Waiting> waiting;
  uint64_t nextArrival = 0;
  size_t sentCount = 0;
  // The last answer to a "fileOpened" came from a Dart handler.
  bool handlerListens = false;
  // A path arrived while the one "fileOpened" without a known handler was unanswered.
  bool sendOwed = false;
  std::vector<std::unique_ptr<flutter::MethodResult<>>> askers;
};

bool IncomingFiles::Queue::Add(const std::string& path) {
  if (waiting.size() >= kMaxWaitingFiles) return false;
  auto& entry = *waiting.emplace(nextArrival++, Waiting{path}).first;
  if (handlerListens) {
    Send(entry);
  } else if (sentCount == 0) {
    SendOldest();
  } else {
    sendOwed = true;
  }
  return true;
}

void IncomingFiles::Queue::Ask(std::unique_ptr<flutter::MethodResult<>> result) {
  askers.push_back(std::move(result));
  AnswerAskers();
}

void IncomingFiles::Queue::Send(Entry& entry) {
  entry.second.sent = true;
  ++sentCount;
  const uint64_t arrival = entry.first;
  const std::weak_ptr<Queue> self = weak_from_this();
  const auto answered = [self, arrival](bool handled) {
    if (const auto queue = self.lock()) queue->OnAnswer(arrival, handled);
  };
  // An error comes from a Dart handler that took the path.
  auto result = std::make_unique<flutter::MethodResultFunctions<>>(
      [answered](const flutter::EncodableValue*) { answered(true); },
      [answered](const std::string&, const std::string&, const flutter::EncodableValue*) {
        answered(true);
      },
      [answered] { answered(false); });
  channel.InvokeMethod(kFileOpenedMethod,
                       std::make_unique<flutter::EncodableValue>(entry.second.path),
                       std::move(result));
}

// Unless a handler is known, one "fileOpened" at a time, the oldest path first.
void IncomingFiles::Queue::SendOldest() {
  if (!waiting.empty()) Send(*waiting.begin());
}

void IncomingFiles::Queue::SendKept() {
  std::vector<uint64_t> kept;
  for (const auto& [arrival, entry] : waiting) {
    if (!entry.sent) kept.push_back(arrival);
  }
  // An answer given during a send may already have changed the queue.
  for (const uint64_t arrival : kept) {
    const auto found = waiting.find(arrival);
    if (found != waiting.end() && !found->second.sent) Send(*found);
  }
}

void IncomingFiles::Queue::OnAnswer(uint64_t arrival, bool handled) {
  const auto found = waiting.find(arrival);
  if (found == waiting.end() || !found->second.sent) return;
  --sentCount;
  handlerListens = handled;
  if (handled) {
    waiting.erase(found);
    sendOwed = false;
    SendKept();
  } else {
    found->second.sent = false;
  }
  AnswerAskers();
  if (sentCount == 0 && std::exchange(sendOwed, false)) SendOldest();
}

// While no handler is known, a path awaiting its answer may yet be kept: the
// askers wait for it, so that they get every kept path in arrival order.
void IncomingFiles::Queue::AnswerAskers() {
  if (!handlerListens && sentCount > 0) return;
  for (const auto& asker : std::exchange(askers, {})) {
    asker->Success(flutter::EncodableValue(TakeKept()));
  }
}

flutter::EncodableList IncomingFiles::Queue::TakeKept() {
  flutter::EncodableList paths;
  for (auto entry = waiting.begin(); entry != waiting.end();) {
    if (entry->second.sent) {
      ++entry;
      continue;
    }
    paths.emplace_back(entry->second.path);
    entry = waiting.erase(entry);
  }
  return paths;
}

IncomingFiles::IncomingFiles(flutter::BinaryMessenger* messenger)
    : queue(std::make_shared<Queue>(messenger)) {
  queue->channel.SetMethodCallHandler(
      [this](const flutter::MethodCall<>& call, std::unique_ptr<flutter::MethodResult<>> result) {
        HandleIncomingFileCall(call, std::move(result), *this);
      });
}

IncomingFiles::~IncomingFiles() {
  queue->channel.SetMethodCallHandler(nullptr);
}

bool IncomingFiles::Deliver(const std::string& path) {
  return queue->Add(path);
}

void IncomingFiles::TakePending(std::unique_ptr<flutter::MethodResult<>> result) {
  queue->Ask(std::move(result));
}
