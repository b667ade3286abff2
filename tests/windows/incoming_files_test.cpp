// The incoming-file channel against a Dart side whose answers the test gives,
// in any order and at any time after the call.
#include <flutter/binary_messenger.h>
#include <flutter/method_result_functions.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/incoming_files.h"
#include "runner/runner_names.h"

namespace {

using flutter::EncodableValue;

const flutter::StandardMethodCodec& Codec() {
  return flutter::StandardMethodCodec::GetInstance();
}

// What passed over the channel: a "fileOpened" and how its answer went, or
// the answer to a "getPendingFiles".
struct Event {
  // The path of a fileOpened call; empty for a getPendingFiles answer.
  std::string sent_path;
  std::vector<std::string> pending;
  bool is_pending = false;
  // True when Dart took the path, that is when it answered "ok" or "error".
  bool taken = false;
  // Set once a reply has been delivered, so each fileOpened is answered at most once.
  bool answered = false;
  // Stored so the test can answer the call later, in any order.
  flutter::BinaryReply reply;
};

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  // Joins the parts with ", "; an empty list gives "".
  for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

class FakeMessenger final : public flutter::BinaryMessenger {
 public:
  // Only records the call; nothing answers now, which leaves the runner waiting until the test
  // answers through the stored reply.
  void Send(const std::string& channel, const uint8_t* message, size_t message_size,
            flutter::BinaryReply reply) const override {
    const auto call = Codec().DecodeMethodCall(message, message_size);
    EXPECT_EQ(channel, kIncomingFileChannel);
    EXPECT_EQ(call->method_name(), kFileOpenedMethod);
    EXPECT_TRUE(reply) << "a fileOpened awaits its answer";
    events.push_back({std::get<std::string>(*call->arguments()), {}, false, false, false, reply});
  }
  void SetMessageHandler(const std::string& channel,
                         flutter::BinaryMessageHandler handler) override {
    // A null handler removes the channel's entry; the test on the channel going away relies on
    // this.
    if (handler) {
      handlers[channel] = std::move(handler);
    } else {
      handlers.erase(channel);
    }
  }

  // Mutable because BinaryMessenger::Send is const.
  mutable std::vector<Event> events;
  std::map<std::string, flutter::BinaryMessageHandler> handlers;
};

// The Dart side: "+A" hands over A; "A ok", "A error", "A none" answers the
// oldest unanswered fileOpened of A (handled, handler error, no handler);
// "ask" calls getPendingFiles.
class DartSide {
 public:
  FakeMessenger messenger;
  // Ask finds the runner's handler under kIncomingFileChannel in handlers.
  std::unique_ptr<IncomingFiles> files = std::make_unique<IncomingFiles>(&messenger);

  // What the step made pass over the channel, in order.
  std::string Run(const std::string& step) {
    // Only the events this step adds are reported.
    const size_t first = messenger.events.size();
    if (step[0] == '+') {
      EXPECT_TRUE(files->Deliver(step.substr(1))) << step;
    } else if (step == "ask") {
      Ask();
    } else {
      const size_t space = step.find(' ');
      // "A ok" splits at the first space into the path "A" and the answer "ok".
      Answer(step.substr(0, space), step.substr(space + 1));
    }
    std::vector<std::string> parts;
    for (size_t i = first; i < messenger.events.size(); ++i) {
      const auto& event = messenger.events[i];
      // For example, a step that sends B and then completes a pending call reports "send B,
      // pending []".
      parts.push_back(event.is_pending ? "pending [" + Joined(event.pending) + "]"
                                       : "send " + event.sent_path);
    }
    return Joined(parts);
  }

  void Ask() {
    // Builds the call Dart would make, with null arguments, and feeds it straight to the runner's
    // handler.
    const flutter::MethodCall<> call(kGetPendingFilesMethod, std::make_unique<EncodableValue>());
    const auto bytes = Codec().EncodeMethodCall(call);
    auto& events = messenger.events;
    messenger.handlers.at(kIncomingFileChannel)(
        bytes->data(), bytes->size(), [&events](const uint8_t* reply, size_t size) {
          flutter::MethodResultFunctions<> result(
              [&events](const EncodableValue* value) {
                Event event;
                event.is_pending = true;
                for (const auto& path : std::get<flutter::EncodableList>(*value)) {
                  event.pending.push_back(std::get<std::string>(path));
                }
                events.push_back(event);
              },
              nullptr, nullptr);
          EXPECT_TRUE(Codec().DecodeAndProcessResponseEnvelope(reply, size, &result));
        });
  }

  void Answer(const std::string& path, const std::string& how) {
    // Events are in send order, so the first match is the oldest unanswered fileOpened of that
    // path.
    for (auto& event : messenger.events) {
      if (event.is_pending || event.answered || event.sent_path != path) continue;
      event.answered = true;
      event.taken = how != "none";
      const auto bytes = how == "ok"      ? Codec().EncodeSuccessEnvelope()
                         : how == "error" ? Codec().EncodeErrorEnvelope("failed")
                                          : std::make_unique<std::vector<uint8_t>>();
      event.reply(bytes->data(), bytes->size());
      return;
    }
    // Answering a path with nothing outstanding is a test failure.
    ADD_FAILURE() << "no unanswered fileOpened of " << path;
  }

  // The paths the Dart program got, in the order it got them.
  std::vector<std::string> Received() const {
    std::vector<std::string> paths;
    for (const auto& event : messenger.events) {
      // Both getPendingFiles results and taken sends count; kept ("none") sends do not, so each
      // path should appear once.
      if (event.is_pending) paths.insert(paths.end(), event.pending.begin(), event.pending.end());
      if (event.taken) paths.push_back(event.sent_path);
    }
    return paths;
  }
};

struct Scenario {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> passed;  // what each step made pass over the channel
  // The paths Dart got, in the order Received() gathers them.
  std::vector<std::string> received;
};

TEST(IncomingFiles, EachPathReachesTheDartProgramOnceAndInArrivalOrder) {
  // For example, in the second scenario "+A" sends A, "+B" sends nothing while A is unanswered, "A
  // ok" sends B, and "B ok" sends nothing more.
  const std::vector<Scenario> scenarios = {
      {"a listening program gets every path at once, whatever the answers' order",
       {"+A", "A ok", "+B", "+C", "C ok", "B ok", "ask"},
       {"send A", "", "send B", "send C", "", "", "pending []"},
       {"A", "B", "C"}},
      {"until a handler is known, a path waits for the answer before it",
       {"+A", "+B", "A ok", "B ok"},
       {"send A", "", "send B", ""},
       {"A", "B"}},
      {"a kept path goes first when the next one arrives",
       {"+A", "A none", "+B", "A ok", "B ok"},
       {"send A", "", "send A", "send B", ""},
       {"A", "B"}},
      {"a path arriving during an unanswered first send has it sent again",
       {"+A", "+B", "A none", "A ok", "B ok"},
       {"send A", "", "send A", "send B", ""},
       {"A", "B"}},
      {"getPendingFiles takes a kept path; later ones are sent",
       {"+A", "A none", "ask", "+B", "B ok", "ask"},
       {"send A", "", "pending [A]", "send B", "", "pending []"},
       {"A", "B"}},
      {"getPendingFiles waits for an answer that may keep its path",
       {"+A", "+B", "ask", "A none"},
       {"send A", "", "", "pending [A, B]"},
       {"A", "B"}},
      {"getPendingFiles waiting for an answer that takes its path",
       {"+A", "+B", "ask", "A ok", "B ok"},
       {"send A", "", "", "send B, pending []", ""},
       {"A", "B"}},
      {"a handler's error is a taken path",
       {"+A", "A error", "+B", "B ok"},
       {"send A", "", "send B", ""},
       {"A", "B"}},
      {"a program that never handles fileOpened",
       {"+A", "A none", "+B", "A none", "ask", "ask"},
       {"send A", "", "send A", "", "pending [A, B]", "pending []"},
       {"A", "B"}},
      {"a handler removed and set again loses nothing",
       {"+A", "A ok", "+B", "+C", "B none", "C ok", "B ok"},
       {"send A", "", "send B", "send C", "", "send B", ""},
       {"A", "C", "B"}},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // A fresh DartSide per scenario, so no state carries over.
    DartSide dart;
    std::vector<std::string> passed;
    for (const auto& step : scenario.steps) passed.push_back(dart.Run(step));
    EXPECT_EQ(passed, scenario.passed);
    EXPECT_EQ(dart.Received(), scenario.received);
  }
}

TEST(IncomingFiles, KeepsAtMostSixtyFourPathsWithoutAHandler) {
  DartSide dart;
  std::vector<std::string> kept;
  // Paths "0" to "63" are kept while no handler answers.
  for (int i = 0; i < 64; ++i) {
    kept.push_back(std::to_string(i));
    EXPECT_TRUE(dart.files->Deliver(kept.back()));
  }
  EXPECT_FALSE(dart.files->Deliver("64")) << "the second launch then opens it itself";
  dart.Answer("0", "none");  // kept, and sent again for the paths that came meanwhile
  EXPECT_FALSE(dart.files->Deliver("64"));
  // getPendingFiles takes all 64 kept paths at once.
  dart.Ask();
  // Answers the resent fileOpened of "0" so nothing is left in flight; after that "64" is accepted
  // again.
  dart.Answer("0", "none");
  EXPECT_EQ(dart.Received(), kept);
  EXPECT_TRUE(dart.files->Deliver("64"));
}

TEST(IncomingFiles, AnAnswerAfterTheChannelIsGoneChangesNothing) {
  DartSide dart;
  dart.Run("+A");
  // Destroying IncomingFiles must remove its handler, and the stored reply is answered only after
  // that.
  dart.files = nullptr;
  EXPECT_TRUE(dart.messenger.handlers.empty()) << "the handler leaves with the channel";
  dart.Run("A none");
  // Still only the one fileOpened: the late answer caused no new send.
  EXPECT_EQ(dart.messenger.events.size(), 1u);
}

}  // namespace
