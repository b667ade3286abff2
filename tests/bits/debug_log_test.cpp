#include "dwg/bits/debug_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(DebugLogTest, SwitchValues) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{nullptr, false}, {"", false},  {"0", false}, {"1", true},  {"00", true},
                        {"false", true},  {"no", true}, {" 0", true}, {"0 ", true}, {"yes", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(dwg::debug_switch_value_on(c.value), c.on) << (c.value ? c.value : "(unset)");
  }
}

// Sets VQ_DWG_DEBUG, or unsets it for nullptr.
void set_switch(const char* value) {
  if (value) {
    setenv("VQ_DWG_DEBUG", value, 1);
  } else {
    unsetenv("VQ_DWG_DEBUG");
  }
}

// In a fresh process: reads the switch, flips the variable, reads it again
// and logs one line. Exits with 1 for a first reading on plus 2 for a second.
[[noreturn]] void log_and_exit() {
  const bool first = dwg::is_debug_enabled();
  set_switch(first ? "0" : "1");
  const bool second = dwg::is_debug_enabled();
  dwg::debug_log("[DWG] value=%d name=%s\n", 42, "x");
  std::_Exit((first ? 1 : 0) + (second ? 2 : 0));
}

// Each run is a new process (threadsafe death tests start the test binary
// again), so the switch is read there for the first time.
TEST(DebugLogTest, SwitchIsReadOnceAndGatesOutput) {
  const std::string saved_style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* saved = std::getenv("VQ_DWG_DEBUG");
  const std::optional<std::string> saved_value =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  struct Case {
    const char* value;
    bool on;
  };
  for (const Case c : {Case{nullptr, false}, Case{"0", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    set_switch(c.value);
    EXPECT_EXIT(log_and_exit(), testing::ExitedWithCode(c.on ? 3 : 0),
                c.on ? "^\\[DWG\\] value=42 name=x\n$" : "^$");
  }
  set_switch(saved_value ? saved_value->c_str() : nullptr);
  GTEST_FLAG_SET(death_test_style, saved_style);
}

}  // namespace
