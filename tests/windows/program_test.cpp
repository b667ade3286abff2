// morlix_flutter.exe from start to exit, observed through the stand-in
// embedding's log.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "runner/resource.h"
#include "tests/windows/runner_process.h"

namespace {

using namespace runner_test;

// Lowercase hex with the high nibble first; for example, "A" (0x41) gives "41" and an empty string
// gives "".
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

class RunnerProgram : public ::testing::Test {
 protected:
  TempFolder temp;
  std::wstring log = temp.Join(L"runner.log");
};

TEST_F(RunnerProgram, PassesItsArgumentsToTheDartSideAsUtf8) {
  const std::wstring non_ascii = L"Zeichnung \u00e4\u00f6\u00fc \u65e5\u672c.dwg";
  // A high surrogate with no low surrogate after it, so the argument is not valid UTF-16.
  const std::wstring lone_surrogate = {L'a', wchar_t(0xD800)};
  const std::vector<std::vector<std::wstring>> cases = {
      {}, {L"a.dwg"}, {non_ascii, L"-x"}, {lone_surrogate, L"b"}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.size());
    // Each case reuses the same log path, so the old log is deleted first and ReadLines sees only
    // this run.
    DeleteFileW(log.c_str());
    RunnerProcess runner({arguments, L"", log, L"close", L""});
    ASSERT_TRUE(runner.started());
    EXPECT_EQ(runner.WaitForExit(), 0u);
    const auto lines = ReadLines(log);
    // The Dart side logs the count and then each argument as its index and the hex of its UTF-8
    // bytes, which keeps spaces and non-ASCII text on one comparable line.
    std::vector<std::string> expected = {"dart arguments " + std::to_string(arguments.size())};
    for (size_t i = 0; i < arguments.size(); ++i) {
      // Invalid UTF-16 arrives as an empty string and keeps its place.
      const std::string utf8 = arguments[i] == lone_surrogate ? "" : Utf8(arguments[i]);
      expected.push_back("dart argument " + std::to_string(i) + " " + Hex(utf8));
    }
    // The prefix "dart argument" also matches the "dart arguments" count line, which is why
    // expected starts with it.
    EXPECT_EQ(LinesStartingWith(lines, "dart argument"), expected);
  }
}

TEST_F(RunnerProgram, StartsTheEngineRegistersPluginsAndShowsAfterTheFirstFrame) {
  // With no script, the program keeps running until the test closes it.
  RunnerProcess runner({{}, L"", log, L"", L""});
  ASSERT_TRUE(runner.started());
  ASSERT_TRUE(WaitForLine(log, "next frame callback ran, shown 1"));
  const HWND window = runner.WaitForWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT frame = {};
  GetWindowRect(window, &frame);
  // The window frame is expected at this exact position and size.
  EXPECT_EQ(frame.left, 15);
  EXPECT_EQ(frame.top, 15);
  EXPECT_EQ(frame.right - frame.left, 1920);
  EXPECT_EQ(frame.bottom - frame.top, 1080);
  DWORD_PTR ignored = 0;
  // A font change sent to the window must reach the engine, which logs that it reloads system
  // fonts.
  SendMessageTimeoutW(window, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  EXPECT_TRUE(WaitForLine(log, "reload system fonts"));
  runner.Close();
  EXPECT_EQ(runner.WaitForExit(), 0u);

  const auto lines = ReadLines(log);
  const auto engine = LinesStartingWith(lines, "engine assets ");
  ASSERT_EQ(engine.size(), 1u);
  // The engine is created exactly once, with its asset folder, ICU data and AOT library all under
  // data beside the executable.
  EXPECT_EQ(engine[0], "engine assets " + Utf8(TestFolder()) + "\\data\\flutter_assets icu " +
                           Utf8(TestFolder()) + "\\data\\icudtl.dat aot " + Utf8(TestFolder()) +
                           "\\data\\app.so");

  const std::vector<std::pair<std::string, std::string>> plugins = {
      {"CloudFirestorePluginCApi", "CloudFirestorePluginCApiRegisterWithRegistrar"},
      {"FirebaseAppCheckPluginCApi", "FirebaseAppCheckPluginCApiRegisterWithRegistrar"},
      {"FirebaseAuthPluginCApi", "FirebaseAuthPluginCApiRegisterWithRegistrar"},
      {"FirebaseCorePluginCApi", "FirebaseCorePluginCApiRegisterWithRegistrar"},
      {"FirebaseStoragePluginCApi", "FirebaseStoragePluginCApiRegisterWithRegistrar"},
      {"GeolocatorWindows", "GeolocatorWindowsRegisterWithRegistrar"},
      {"PermissionHandlerWindowsPlugin", "PermissionHandlerWindowsPluginRegisterWithRegistrar"},
      {"UrlLauncherWindows", "UrlLauncherWindowsRegisterWithRegistrar"},
  };
  std::vector<std::string> expected_registration;
  for (const auto& [name, function] : plugins) {
    // Each plugin must get its registrar and then be registered with it, in this exact order,
    // without extras.
    expected_registration.push_back("registrar " + name);
    expected_registration.push_back("plugin " + function + " registrar " + name);
  }
  std::vector<std::string> registration;
  for (const auto& line : lines) {
    // rfind at position 0 tests only for the prefix.
    if (line.rfind("registrar ", 0) == 0 || line.rfind("plugin ", 0) == 0)
      registration.push_back(line);
  }
  EXPECT_EQ(registration, expected_registration);

  // Both channels have handlers; the view stays hidden until the first frame.
  EXPECT_TRUE(HasLine(lines, "native handler morlix/file_opener set"));
  EXPECT_TRUE(HasLine(lines, "native handler morlix/incoming_file set"));
  // LineIndex gives -1 for a missing line, so the ASSERT keeps the order checks meaningful. The
  // expected order is: callback set, first frame while hidden, then callback ran and the window is
  // shown.
  const int callback_set = LineIndex(lines, "next frame callback set");
  const int first_frame = LineIndex(lines, "frame 1 shown 0");
  const int shown = LineIndex(lines, "next frame callback ran, shown 1");
  ASSERT_GE(callback_set, 0);
  EXPECT_GT(first_frame, callback_set);
  EXPECT_GT(shown, first_frame);

  // Closing releases the channel before the view controller.
  const int channel_released = LineIndex(lines, "channel morlix/incoming_file released");
  const int controller_destroyed = LineIndex(lines, "view controller destroyed");
  // ASSERT_GT also fails when the release line is missing, since -1 is never greater than shown.
  ASSERT_GT(channel_released, shown);
  EXPECT_GT(controller_destroyed, channel_released);
}

TEST_F(RunnerProgram, ExitsWithOneWhenTheEngineOrViewCannotBeCreated) {
  // Each value makes the program fail at creating the engine or the view, so plugin registration
  // and frames must never happen.
  for (const std::wstring failure : {L"engine", L"view"}) {
    SCOPED_TRACE(Utf8(failure));
    DeleteFileW(log.c_str());
    RunnerProcess runner({{}, L"", log, L"close", failure});
    ASSERT_TRUE(runner.started());
    EXPECT_EQ(runner.WaitForExit(), 1u);
    const auto lines = ReadLines(log);
    EXPECT_TRUE(HasLine(lines, Utf8(failure) + " failed"));
    EXPECT_TRUE(LinesStartingWith(lines, "registrar ").empty());
    EXPECT_TRUE(LinesStartingWith(lines, "frame ").empty());
  }
}

std::string Resource(HMODULE module, LPCWSTR name, LPCWSTR type) {
  const HRSRC found = FindResourceW(module, name, type);
  // A resource that is not found gives an empty string.
  if (found == nullptr) return {};
  const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
  // The bytes are copied as stored, with SizeofResource giving the length.
  return std::string(data, SizeofResource(module, found));
}

std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
  // Looks the value up in the string table under its fixed language and code page key; an entry
  // that is missing or empty gives "".
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
  // The pointer points into block, so the text is copied before the caller's block goes away.
  return static_cast<const wchar_t*>(value);
}

TEST(RunnerResources, CarryTheIconVersionInformationAndManifest) {
  const std::wstring program = TestFolder() + L"\\morlix_flutter.exe";
  // Loaded as a data file, so none of its code runs and only its resources are read.
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(IDI_APP_ICON), RT_GROUP_ICON), nullptr);

  // Each listed piece must appear somewhere in manifest resource 1; the order is not checked.
  const std::string manifest = Resource(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  for (const char* part :
       {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
  // Freed only after Resource has copied the manifest out of the mapped image.
  FreeLibrary(module);

  // The version block is read from the file separately, not through the module loaded above.
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
  EXPECT_EQ(VersionString(block, L"FileVersion"), L"1.9.000+31");
  EXPECT_EQ(VersionString(block, L"ProductVersion"), L"1.9.000+31");
  EXPECT_EQ(VersionString(block, L"FileDescription"), L"morlix_flutter");
  EXPECT_EQ(VersionString(block, L"InternalName"), L"morlix_flutter");
  EXPECT_EQ(VersionString(block, L"ProductName"), L"morlix_flutter");
  EXPECT_EQ(VersionString(block, L"OriginalFilename"), L"morlix_flutter.exe");
}

}  // namespace
