// A second launch handing its file to the running window: two real processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/runner_names.h"
#include "tests/windows/runner_process.h"

namespace {

using namespace runner_test;

// What the Dart side records for a path forwarded with fileOpened.
std::string Received(const std::string& path) {
  // Builds the exact line the first instance logs when its Dart side gets a fileOpened call, so
  // tests can compare whole lines; for example, Received("C") gives dart received
  // morlix/incoming_file fileOpened "C", with the path in UTF-8.
  return "dart received morlix/incoming_file fileOpened \"" + path + "\"";
}

class FileHandOff : public ::testing::Test {
 protected:
  // Declared before the two log paths because members are initialised in declaration order and
  // Join needs the folder to exist.
  TempFolder temp;
  // Each process gets its own log, so a test can tell whether a line came from the running
  // instance or from the second launch.
  std::wstring first_log = temp.Join(L"first.log");
  std::wstring second_log = temp.Join(L"second.log");

  // Starts the first instance and waits until its Dart side has run its script up to ready_line.
  std::unique_ptr<RunnerProcess> StartFirst(const std::wstring& script,
                                            const std::string& ready_line) {
    // The first instance gets no arguments, the default working directory, first_log and the given
    // script.
    auto first = std::make_unique<RunnerProcess>(RunnerOptions{{}, L"", first_log, script, L""});
    // EXPECT rather than ASSERT because this helper returns a value; the process is still
    // returned, so the later steps run and fail on their own.
    EXPECT_TRUE(WaitForLine(first_log, ready_line));
    return first;
  }

  // A second launch with one argument; its exit code.
  std::optional<DWORD> LaunchSecond(const std::wstring& argument,
                                    const std::wstring& directory = L"",
                                    const std::wstring& script = L"close") {
    // The default script "close" makes the second launch end at once if it ever starts its own
    // engine. A timeout yields nullopt, which fails the callers' comparisons with 0.
    RunnerProcess second({{argument}, directory, second_log, script, L""});
    return second.WaitForExit();
  }

  std::vector<std::string> AllReceived() {
    // Keeps only the received lines, in log order, so a test can check that each path came exactly
    // once and in what order.
    return LinesStartingWith(ReadLines(first_log), "dart received ");
  }
};

TEST_F(FileHandOff, ListeningProgramGetsEachPathOnceByFileOpened) {
  // Waiting for the listen line makes sure the handler is set before any second launch hands a
  // path over.
  auto first = StartFirst(L"listen morlix/incoming_file", "dart listen morlix/incoming_file");
  CreateDirectoryW(temp.Join(L"work").c_str(), nullptr);
  // The ä and the CJK character check that the path survives the trip from UTF-16 into the UTF-8
  // log.
  const std::wstring drawing = temp.Join(L"work\\Zeichnung \u00e4 \u65e5.dwg");
  WriteTextFile(drawing, "drawing");

  // A relative path arrives as the second launch's full path.
  EXPECT_EQ(LaunchSecond(L"Zeichnung \u00e4 \u65e5.dwg", temp.Join(L"work")), 0u);
  // An empty second log means the second launch logged nothing: it handed the path over and exited
  // without an engine of its own.
  EXPECT_TRUE(ReadLines(second_log).empty()) << "the second launch started no engine";
  // The expected path is the absolute one, although the second launch was given only the name
  // relative to its working directory "work".
  EXPECT_TRUE(WaitForLine(first_log, Received(Utf8(drawing))));

  // A folder like a file; a minimised window is restored first.
  const HWND window = first->WaitForWindow();
  ASSERT_NE(window, nullptr);
  // Waiting for the minimise to take effect means the later IsIconic check measures what the
  // hand-off did.
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != 0; }));
  EXPECT_EQ(LaunchSecond(temp.path()), 0u);
  // Checked without waiting, right after the second launch exited, so the window must already be
  // restored by then.
  EXPECT_FALSE(IsIconic(window));
  EXPECT_TRUE(WaitForLine(first_log, Received(Utf8(temp.path()))));

  first->Close();
  EXPECT_EQ(first->WaitForExit(), 0u);
  // Exactly these two lines in this order: each path arrived once, with no repeats.
  EXPECT_EQ(AllReceived(),
            (std::vector<std::string>{Received(Utf8(drawing)), Received(Utf8(temp.path()))}));
  // Nothing was dropped, because the handler was set before the first hand-off.
  EXPECT_TRUE(LinesStartingWith(ReadLines(first_log), "dart dropped").empty());
}

// The Dart side sets its handler only once the test writes the file go.
class LateListener : public FileHandOff {
 protected:
  // The first instance's script blocks on "wait" until this file exists, which holds back setting
  // the handler.
  std::wstring go = temp.Join(L"go");
  std::wstring early = temp.Join(L"early.dwg");
  std::wstring later = temp.Join(L"later.dwg");

  // Hands the early path over while no handler exists. The Dart side logs it as dropped, but exit
  // code 0 shows the runner kept it. Writing go then lets the listener be set, followed by any
  // after_listen steps.
  std::unique_ptr<RunnerProcess> StartAndHandOverEarly(const std::wstring& after_listen) {
    WriteTextFile(early, "early");
    WriteTextFile(later, "later");
    // Script steps are separated by " | " and run in order.
    auto first = StartFirst(L"wait " + go + L" | listen morlix/incoming_file" + after_listen,
                            "dart wait " + Utf8(go));
    EXPECT_EQ(LaunchSecond(early), 0u) << "kept, not refused";
    EXPECT_TRUE(WaitForLine(
        first_log, "dart dropped morlix/incoming_file fileOpened \"" + Utf8(early) + "\""));
    // Written only after the dropped line, so the early path is surely offered while there is
    // still no handler.
    WriteTextFile(go, "");
    EXPECT_TRUE(WaitForLine(first_log, "dart listen morlix/incoming_file"));
    return first;
  }

  // Closes the first instance; the paths it received by fileOpened.
  std::vector<std::string> CloseAndCollect(RunnerProcess& first) {
    first.Close();
    EXPECT_EQ(first.WaitForExit(), 0u);
    // Exactly one dropped line: the early path's first send. Any later delivery of it must have
    // reached the handler.
    EXPECT_EQ(LinesStartingWith(ReadLines(first_log), "dart dropped").size(), 1u);
    return AllReceived();
  }
};

// The kept early path is sent again when the later one arrives, and it arrives first.
TEST_F(LateListener, GetsAnEarlyPathByFileOpenedBeforeTheNextOne) {
  auto first = StartAndHandOverEarly(L"");
  EXPECT_EQ(LaunchSecond(later), 0u);
  EXPECT_TRUE(WaitForLine(first_log, Received(Utf8(later))));
  EXPECT_EQ(CloseAndCollect(*first),
            (std::vector<std::string>{Received(Utf8(early)), Received(Utf8(later))}));
}

TEST_F(LateListener, GetsAnEarlyPathFromGetPendingFiles) {
  // Once the path is taken by getPendingFiles, it must not also come by fileOpened, so the
  // collected list holds only the later path.
  auto first = StartAndHandOverEarly(L" | call morlix/incoming_file getPendingFiles");
  const std::string reply = "dart reply morlix/incoming_file getPendingFiles success ";
  EXPECT_TRUE(WaitForLine(first_log, reply + "[\"" + Utf8(early) + "\"]"));
  EXPECT_EQ(LaunchSecond(later), 0u);
  EXPECT_TRUE(WaitForLine(first_log, Received(Utf8(later))));
  EXPECT_EQ(CloseAndCollect(*first), std::vector<std::string>{Received(Utf8(later))});
  // A single reply line shows getPendingFiles ran once and the later path did not come through it.
  EXPECT_EQ(LinesStartingWith(ReadLines(first_log), reply).size(), 1u);
}

TEST_F(FileHandOff, SecondLaunchWithAMissingPathStartsNormally) {
  // The empty pending reply confirms that the first instance holds nothing before the missing path
  // is tried.
  auto first =
      StartFirst(L"listen morlix/incoming_file | call morlix/incoming_file getPendingFiles",
                 "dart reply morlix/incoming_file getPendingFiles success []");
  // A path that does not exist is not handed over. The second launch starts its own engine, shows
  // its first frame and closes by its script.
  EXPECT_EQ(LaunchSecond(temp.Join(L"missing.dwg")), 0u);
  const auto second_lines = ReadLines(second_log);
  EXPECT_TRUE(HasLine(second_lines, "frame 1 shown 0"));
  EXPECT_TRUE(HasLine(second_lines, "dart close"));
  first->Close();
  EXPECT_EQ(first->WaitForExit(), 0u);
  EXPECT_TRUE(AllReceived().empty());
}

TEST_F(FileHandOff, HungRunningWindowLetsTheSecondLaunchStartAfterTheTimeout) {
  // The first instance stops pumping messages until the test releases it.
  const std::wstring release = temp.Join(L"release");
  // The "hang" step stops the first instance from pumping messages, so the second launch's
  // hand-off can only time out.
  auto first = StartFirst(L"hang " + release, "dart hang " + Utf8(release));
  const std::wstring drawing = temp.Join(L"a.dwg");
  WriteTextFile(drawing, "drawing");
  EXPECT_EQ(LaunchSecond(drawing), 0u);
  // The second launch's own first frame shows that it gave up on the hung window and started as a
  // separate instance.
  EXPECT_TRUE(HasLine(ReadLines(second_log), "frame 1 shown 0")) << "started as its own instance";
  // The release comes before Close, so the first instance pumps messages again and can act on
  // WM_CLOSE.
  WriteTextFile(release, "");
  first->Close();
  EXPECT_EQ(first->WaitForExit(), 0u);
}

// One WM_COPYDATA message to send and the reply the running window should give. The tag goes into
// dwData, null_data sends a null lpData, and cut_bytes shortens cbData.
struct HandOffCase {
  const char* name;
  ULONG_PTR tag;
  std::vector<wchar_t> data;  // sent as is
  bool null_data;
  LRESULT reply;
  DWORD cut_bytes = 0;  // cbData this much short of the data
};

LRESULT Send(HWND window, const HandOffCase& message) {
  COPYDATASTRUCT copy = {};
  copy.dwData = message.tag;
  // For example, Units(L"abc") is 4 units or 8 bytes; with cut_bytes 1, cbData is 7, so the
  // terminating NUL lies only half inside the data.
  copy.cbData = static_cast<DWORD>(message.data.size() * sizeof(wchar_t)) - message.cut_bytes;
  copy.lpData = message.null_data ? nullptr : const_cast<wchar_t*>(message.data.data());
  DWORD_PTR reply = 0;
  // A failed or timed-out send returns -1, which no case expects, so a hung or crashed window
  // fails every case.
  if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                           SMTO_ABORTIFHUNG, 5000, &reply)) {
    return -1;
  }
  return static_cast<LRESULT>(reply);
}

// Copies the UTF-16 units and appends a NUL unless terminated is false.
std::vector<wchar_t> Units(const std::wstring& text, bool terminated = true) {
  std::vector<wchar_t> units(text.begin(), text.end());
  if (terminated) units.push_back(L'\0');
  return units;
}

TEST_F(FileHandOff, RunningWindowTakesOnlyWellFormedHandOffMessages) {
  auto first =
      StartFirst(L"listen morlix/incoming_file | call morlix/incoming_file getPendingFiles",
                 "dart reply morlix/incoming_file getPendingFiles success []");
  const HWND window = first->WaitForWindow();
  ASSERT_NE(window, nullptr);
  // 32768 units of text before the final NUL.
  std::vector<wchar_t> oversized(32769, L'x');
  oversized.back() = L'\0';
  // Only the last two cases are accepted with reply 1; each other case must get 0 and forward
  // nothing.
  const std::vector<HandOffCase> cases = {
      {"another tag", kFileHandOffTag + 1, Units(L"C:\\a.dwg"), false, 0},
      {"tag with upper bits", kFileHandOffTag | (ULONG_PTR{1} << 32), Units(L"C:\\a.dwg"), false,
       0},
      {"no data", kFileHandOffTag, {}, true, 0},
      {"empty path", kFileHandOffTag, Units(L""), false, 0},
      {"no NUL inside the data", kFileHandOffTag, Units(L"C:\\a.dwg", false), false, 0},
      {"NUL only in a half unit", kFileHandOffTag, Units(L"abc"), false, 0, 1},
      {"longer than any path", kFileHandOffTag, oversized, false, 0},
      {"lone surrogate", kFileHandOffTag, {L'C', wchar_t(0xD800), L'\0'}, false, 0},
      {"well formed", kFileHandOffTag, Units(L"C:\\b \u00e4.dwg"), false, 1},
      {"text after the NUL", kFileHandOffTag, {L'C', L'\0', L'x'}, false, 1},
  };
  // The messages are sent one at a time and in order, each compared with its own expected reply.
  for (const auto& message : cases) EXPECT_EQ(Send(window, message), message.reply) << message.name;
  // The well-formed path is expected in UTF-8, and the text after the NUL is cut away, leaving
  // "C".
  const std::vector<std::string> expected = {Received("C:\\b \xc3\xa4.dwg"), Received("C")};
  // Waits for two received lines; the exact comparison after it then fails on any extra or
  // reordered line.
  EXPECT_TRUE(WaitUntil([&] { return AllReceived().size() >= expected.size(); }));
  EXPECT_EQ(AllReceived(), expected);
  first->Close();
  EXPECT_EQ(first->WaitForExit(), 0u);
}

}  // namespace
