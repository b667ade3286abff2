// The two file channels, called by the scripted Dart side of a running runner.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/windows/runner_process.h"

namespace {

using namespace runner_test;

constexpr wchar_t kExtension[] = L".mlxtest";
constexpr wchar_t kFileType[] = L"MorlixTest.File";
constexpr wchar_t kUrlScheme[] = L"mlxtest-url";

// The byte count includes the terminating null, since REG_SZ data carries it.
void SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, value.c_str(),
                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Registers open_handler.exe for a file type and a URL scheme of the test prefix
// (under HKEY_CLASSES_ROOT: wine 8 does not merge the user's classes into it).
class RegisteredHandler {
 public:
  // The file type and the URL scheme both launch the handler, with the opened path or URL as its
  // one quoted argument. The empty "URL Protocol" value is what marks the scheme key as a URL
  // protocol.
  RegisteredHandler() {
    const std::wstring command = L"\"" + TestFolder() + L"\\open_handler.exe\" \"%1\"";
    SetValue(kExtension, nullptr, kFileType);
    SetValue(std::wstring(kFileType) + L"\\shell\\open\\command", nullptr, command);
    SetValue(kUrlScheme, nullptr, L"URL:morlix test");
    SetValue(kUrlScheme, L"URL Protocol", L"");
    SetValue(std::wstring(kUrlScheme) + L"\\shell\\open\\command", nullptr, command);
  }
  // Removes the three top-level keys the constructor wrote, with their subkeys, so the
  // registration does not outlive the test.
  ~RegisteredHandler() {
    for (const wchar_t* key : {kExtension, kFileType, kUrlScheme}) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
      RegDeleteKeyW(HKEY_CLASSES_ROOT, key);
    }
  }
};

// Builds the runner log line for one answered call: channel, method, then the outcome.
std::string Reply(const std::string& channel, const std::string& method,
                  const std::string& answer) {
  return "dart reply " + channel + " " + method + " " + answer;
}

TEST(FileChannels, AnswerTheDartSidesCalls) {
  TempFolder temp;
  const RegisteredHandler handler;
  const std::wstring handler_log = temp.Join(L"opened.log");
  // The test expects the handler to record, in this file, the paths it was launched with.
  const ScopedEnvironment handler_output(L"MORLIX_OPEN_HANDLER_LOG", handler_log);
  // The non-ASCII name checks that the path arrives intact at the handler, whose log is compared
  // against the path's UTF-8 form.
  const std::wstring plan = temp.Join(L"plan \u00e4.mlxtest");
  WriteTextFile(plan, "plan");
  const std::wstring log = temp.Join(L"runner.log");

  const std::wstring opener = L"call morlix/file_opener ";
  const std::wstring incoming = L"call morlix/incoming_file ";
  // The calls run in order, separated by " | ". s: passes a string and i: a number, and close ends
  // the runner. Only the last call names a file that exists.
  const std::wstring script = opener + L"openFile s:mlxtest-url:hello | " +  //
                              opener + L"openFile s: | " +                   //
                              opener + L"openFile s:" + temp.Join(L"missing.mlxtest") + L" | " +
                              opener + L"openFile i:5 | " +       //
                              opener + L"openFile | " +           //
                              opener + L"openfile s:x | " +       //
                              incoming + L"getPendingFiles | " +  //
                              incoming + L"openFile | " +         //
                              opener + L"openFile s:" + plan + L" | close";
  RunnerProcess runner({{}, L"", log, script, L""});
  ASSERT_TRUE(runner.started());
  EXPECT_EQ(runner.WaitForExit(), 0u);

  const std::string open = "morlix/file_opener";
  const std::string invalid = "error invalid-argument \"A file path is required.\" details null";
  const std::vector<std::string> expected = {
      Reply(open, "openFile", "success false"),  // a URL, not a path
      Reply(open, "openFile", "success false"),  // empty
      Reply(open, "openFile", "success false"),  // no such file
      Reply(open, "openFile", invalid),          // a number
      Reply(open, "openFile", invalid),          // no argument
      Reply(open, "openfile", "not implemented"),
      Reply("morlix/incoming_file", "getPendingFiles", "success []"),
      Reply("morlix/incoming_file", "openFile", "not implemented"),
      Reply(open, "openFile", "success true"),
  };
  // Only the reply lines are compared, one per call and in the script's order.
  EXPECT_EQ(LinesStartingWith(ReadLines(log), "dart reply "), expected);

  // The registered handler was really started, for the file only.
  EXPECT_TRUE(WaitUntil([&] { return !ReadLines(handler_log).empty(); }));
  // Waits on after the first line so that a second, unexpected launch, such as one for the URL,
  // has time to appear before the log is checked to hold the plan alone.
  Sleep(500);
  EXPECT_EQ(ReadLines(handler_log), std::vector<std::string>{Utf8(plan)});
}

}  // namespace
