#include "basisclient/diagnose/debug_break.h"

#include <gtest/gtest.h>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Diagnose {
namespace {

using Basis::testing::ScopedEnvironment;

TEST(DebugBreak, ModeFromTheFirstCharacter) {
  struct case_t {
    const char* value;
    int expected;
  };
  const case_t cases[] = {
      {"0", 0}, {"D", 0},     {"F", 0}, {"d", 0},    {"false", 0}, {"1", 1},     {"E", 1},
      {"T", 1}, {"Y", 1},     {"e", 1}, {"true", 1}, {"yes", 1},   {"A", 2},     {"abort", 2},
      {"N", 3}, {"never", 3}, {"O", 7}, {"", 7},     {"2", 7},     {nullptr, 7},
  };
  for (const case_t& c : cases) {
    EXPECT_EQ(impl::debugBreakModeFor(c.value, 7), c.expected) << (c.value ? c.value : "unset");
  }
}

// Without a debugger attached (the tests run without one).
TEST(DebugBreak, TheFirstVariableThatIsSetDecides) {
  const ScopedEnvironment wyd("WYD_DEBUG_BREAK", "y");
  const ScopedEnvironment vexa("VEXA_DEBUG_BREAK", "n");
  const ScopedEnvironment zantor("ZANTOR_DEBUG_BREAK", "a");
  initDebugBreak();
  EXPECT_EQ(getDebugBreakMode(), 1);
  {
    const ScopedEnvironment change("WYD_DEBUG_BREAK", "no");
    initDebugBreak();
    EXPECT_EQ(getDebugBreakMode(), 3);
  }
  {
    const ScopedEnvironment change("WYD_DEBUG_BREAK", "Off");  // O is no mode
    initDebugBreak();
    EXPECT_EQ(getDebugBreakMode(), 3);
  }
  {
    const ScopedEnvironment unset("WYD_DEBUG_BREAK", nullptr);
    const ScopedEnvironment change("VEXA_DEBUG_BREAK", "f");
    initDebugBreak();
    EXPECT_EQ(getDebugBreakMode(), 0);
  }
  {
    // Set but empty: VEXA_DEBUG_BREAK is not read, the mode stays.
    const ScopedEnvironment empty("WYD_DEBUG_BREAK", "");
    initDebugBreak();
    EXPECT_EQ(getDebugBreakMode(), 0);
  }
  {
    const ScopedEnvironment unset1("WYD_DEBUG_BREAK", nullptr);
    const ScopedEnvironment unset2("VEXA_DEBUG_BREAK", nullptr);
    initDebugBreak();
    EXPECT_EQ(getDebugBreakMode(), 2);
  }
}

}  // namespace
}  // namespace Diagnose
