#include "basisclient/diagnose/assert_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/crash.h"
#include "basisclient/impl/test_support.h"
#include "zqt/base/exception_registry.h"
#include "zqt/base/zqt_errors.h"

namespace Diagnose {
namespace {

using Basis::testing::crashStart;
using Basis::testing::literal_regex;
using zqtc::testing::rendered;

constexpr const char* kFile = "basisclient/diagnose/impl/assert_error_test.cpp";

// The printed form of a single exception without captured addresses.
std::string printed(std::int32_t code, const std::string& file, int line,
                    const std::string& message) {
  return literal_regex("exception  1: no." + std::to_string(code) + "  (" + file + ":" +
                       std::to_string(line) + ")\n    " + message + "\n");
}

TEST(AssertErrorDeathTest, TriggerAssertReportsSiteAndCondition) {
  EXPECT_DEATH(
      AssertError::triggerAssert("count > 0", kFile, 24),
      "^" + crashStart(kFile, 24) + printed(1000000, kFile, 24, "Assertion failed: count > 0"));
}

TEST(AssertErrorDeathTest, UnreachableAndNotImplemented) {
  EXPECT_DEATH(AssertError::triggerUnreachable(kFile, 7),
               crashStart(kFile, 7) + printed(1000090, kFile, 7, "Reached unreachable code"));
  EXPECT_DEATH(AssertError::triggerNotImplemented(kFile, 8),
               crashStart(kFile, 8) + printed(1000091, kFile, 8, "Not yet implemented"));
}

TEST(AssertErrorDeathTest, DefinitionParametersAndConditionInTheReport) {
  const int line = __LINE__ + 1;
  AssertError e(__FILE__, line, Basis::ERR_SYS_RW_LOCKED_UNEXPECTED(), "m_Counter > 0");
  e << zqtc::msgarg_int64("m_Counter", -1);
  EXPECT_DEATH(e.raise(),
               crashStart(kFile, line) + printed(2010081, kFile, line,
                                                 "Error in SystemReadWriteLock locked unexpected "
                                                 "$m_pOwner$ -1; $condition$=m_Counter > 0"));
  e.set_handled();
}

void announce(const AssertError& e) { std::fprintf(stderr, "hook saw %d\n", e.error_code()); }

TEST(AssertErrorDeathTest, TheThreadsHookRunsBeforeTheCrash) {
  EXPECT_DEATH(
      {
        setThreadAssertHook(announce);
        AssertError::triggerAssert("x", kFile, 3);
      },
      "^hook saw 1000000\n" + crashStart(kFile, 3));
}

TEST(AssertError, ConditionParameterUnlessZeroOrFalse) {
  struct case_t {
    const char* condition;
    const char* expected;
  };
  const case_t cases[] = {{"a < b", "a < b"}, {"false", ""}, {"0", ""}, {nullptr, ""}};
  for (const case_t& c : cases) {
    const AssertError e(__FILE__, 1, zqtc::ERR_ZQT_ASSERT_ERROR(), c.condition);
    EXPECT_STREQ(e.parameter_value("condition"), c.expected);
  }
  const AssertError without(__FILE__, 1, zqtc::ERR_ZQT_ASSERT_ERROR(), "false");
  EXPECT_EQ(rendered(without), "Assertion failed: $condition$");
  const AssertError message(__FILE__, 1, "Invalid use: $what$", "p != 0");
  EXPECT_EQ(message.error_code(), 1000000);
  EXPECT_EQ(rendered(message), "Invalid use: $what$; $condition$=p != 0");
}

TEST(AssertError, HasTypeIndex100AndARegisteredFactory) {
  EXPECT_EQ(AssertError::type_index, 100);
  EXPECT_NE(zqtc::registered_exception_type(100), nullptr);
  const AssertError empty;
  EXPECT_FALSE(empty.has_record());
  // Caught as the logic-error family by code that catches exceptions.
  const zqtc::logic_error& family = empty;
  EXPECT_EQ(family.error_code(), -2);
}

TEST(CrashDeathTest, UnhandledExceptionHasNoPosition) {
  const zqtc::exception e(__FILE__, 1, zqtc::ERR_ZQT_UNHANDLED_EXC());
  EXPECT_DEATH(crash(kFile, 5, e), "^\nCrash at unknown position\n$");
  EXPECT_DEATH(crashWithDetail(kFile, 5, "scope left", e),
               "^\nCrash at unknown position\nDetail: scope left\n$");
  e.set_handled();
}

TEST(CrashDeathTest, ReasonsAndDetails) {
  EXPECT_DEATH(crashWithReason(kFile, 11, "Unhandled unknown exception"),
               crashStart(kFile, 11) + printed(2100002, kFile, 11, "Unhandled unknown exception"));
  EXPECT_DEATH(crashForeign(kFile, 12, std::runtime_error("from outside")),
               crashStart(kFile, 12) + printed(2100002, kFile, 12, "from outside"));
  const zqtc::exception e(__FILE__, 40, zqtc::ERR_ZQT_LOGIC());
  EXPECT_DEATH(crashWithDetail(kFile, 13, "while closing", e),
               crashStart(kFile, 13, "while closing") + printed(1000014, kFile, 40, "Logic error"));
  e.set_handled();
}

}  // namespace
}  // namespace Diagnose
