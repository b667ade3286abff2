#include "dwg/bits/debug_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

TEST(DebugLogTest, SwitchIsReadOncePerProcess) {
  const bool first = dwg::is_debug_enabled();
  const char* saved = std::getenv("VQ_DWG_DEBUG");
  const std::string saved_value = saved ? saved : "";
  setenv("VQ_DWG_DEBUG", first ? "0" : "1", 1);
  EXPECT_EQ(dwg::is_debug_enabled(), first);
  if (saved) {
    setenv("VQ_DWG_DEBUG", saved_value.c_str(), 1);
  } else {
    unsetenv("VQ_DWG_DEBUG");
  }
}

TEST(DebugLogTest, WritesOnlyWhenEnabled) {
  testing::internal::CaptureStderr();
  dwg::debug_log("[DWG] value=%d name=%s\n", 42, "x");
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, dwg::is_debug_enabled() ? "[DWG] value=42 name=x\n" : "");
}

}  // namespace
