#include "basisclient/diagnose/assert_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/crash.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "zqt/base/exception_registry.h"
#include "zqt/base/sstream.h"
#include "zqt/base/zqt_errors.h"

namespace Diagnose {
namespace {

using Basis::testing::crashStart;
using Basis::testing::literal_regex;
using Basis::testing::ThreadsafeDeathTest;
using zqtc::testing::rendered;

constexpr const char* kFile = "basisclient/diagnose/impl/assert_error_test.cpp";

// The printed form of a single exception without captured addresses.
std::string printed(std::int32_t code, const std::string& file, int line,
                    const std::string& message) {
  return Basis::testing::printedException(code, file, std::to_string(line),
                                          literal_regex(message)) +
         "$";
}

TEST(AssertErrorDeathTest, TriggerAssertReportsSiteAndCondition) {
  EXPECT_DEATH(
      AssertError::triggerAssert("count > 0", kFile, 24),
      "^" + crashStart(kFile, 24) + printed(1000000, kFile, 24, "Assertion failed: count > 0"));
}

TEST(AssertErrorDeathTest, UnreachableAndNotImplemented) {
  EXPECT_DEATH(AssertError::triggerUnreachable(kFile, 7),
               "^" + crashStart(kFile, 7) + printed(1000090, kFile, 7, "Reached unreachable code"));
  EXPECT_DEATH(AssertError::triggerNotImplemented(kFile, 8),
               "^" + crashStart(kFile, 8) + printed(1000091, kFile, 8, "Not yet implemented"));
}

TEST(AssertErrorDeathTest, DefinitionParametersAndConditionInTheReport) {
  const int line = __LINE__ + 1;
  AssertError e(__FILE__, line, Basis::ERR_SYS_RW_LOCKED_UNEXPECTED(), "m_Counter > 0");
  e << zqtc::msgarg_int64("m_Counter", -1);
  EXPECT_DEATH(e.raise(), "^" + crashStart(kFile, line) +
                              printed(2010081, kFile, line,
                                      "Error in SystemReadWriteLock locked unexpected "
                                      "$m_pOwner$ -1; $condition$=m_Counter > 0"));
  e.set_handled();
}

// Threads that crash at the same time: one whole report, nothing of the
// others (the first report ends the process while they wait for the lock).
using ConcurrentCrashDeathTest = ThreadsafeDeathTest;

TEST_F(ConcurrentCrashDeathTest, OneWholeReport) {
  EXPECT_DEATH(
      {
        std::vector<std::thread> threads;
        for (int i = 1; i <= 4; ++i) {
          threads.emplace_back([i] { AssertError::triggerAssert("x", kFile, i); });
        }
        for (std::thread& t : threads) t.join();
      },
      "^" + crashStart(kFile, "[1-4]") +
          Basis::testing::printedException(1000000, kFile, "[1-4]", "Assertion failed: x") + "$");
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

std::string bytesOf(zqtc::stringstream& s) {
  const zqtc::string text = s.str();
  return std::string(text.data(), text.size());
}

TEST(AssertError, TypeTagAndFactory) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  zqtc::stringstream tag(a);
  AssertError().write_type_tag(tag);
  EXPECT_EQ(bytesOf(tag), std::string("\xFA\xCE\x00\x64\xFA\xCA\xDE\x01", 8));

  const zqtc::exception_factory factory = zqtc::registered_exception_type(100);
  ASSERT_NE(factory, nullptr);
  zqtc::stringstream good(a);
  zqtc::impl::write_be32(good, 0xFACADE01u);
  zqtc::allocated_ptr<zqtc::exception> built;
  factory(built, good, a);
  ASSERT_NE(built.get(), nullptr);
  EXPECT_NE(dynamic_cast<const AssertError*>(built.get()), nullptr);
  EXPECT_FALSE(built->has_record());

  zqtc::stringstream bad(a);
  zqtc::impl::write_be32(bad, 0xFACADE02u);
  zqtc::allocated_ptr<zqtc::exception> none;
  try {
    factory(none, bad, a);
    FAIL() << "no error";
  } catch (const zqtc::runtime_error& e) {
    EXPECT_EQ(e.error_code(), 1000027);
    EXPECT_STREQ(e.parameter_value("CURRENT"), "4207599106");
    EXPECT_STREQ(e.file_name(), "basisclient/diagnose/impl/AssertError");
  }
}

TEST(CrashDeathTest, UnhandledExceptionHasNoPosition) {
  const zqtc::exception e(__FILE__, 1, zqtc::ERR_ZQT_UNHANDLED_EXC());
  EXPECT_DEATH(crash(kFile, 5, e), "^\nCrash at unknown position\n$");
  EXPECT_DEATH(crashWithDetail(kFile, 5, "scope left", e),
               "^\nCrash at unknown position\nDetail: scope left\n$");
  e.set_handled();
}

TEST(CrashDeathTest, ReasonsAndDetails) {
  EXPECT_DEATH(
      crashWithReason(kFile, 11, "Unhandled unknown exception"),
      "^" + crashStart(kFile, 11) + printed(2100002, kFile, 11, "Unhandled unknown exception"));
  EXPECT_DEATH(crashForeign(kFile, 12, std::runtime_error("from outside")),
               "^" + crashStart(kFile, 12) + printed(2100002, kFile, 12, "from outside"));
  const zqtc::exception e(__FILE__, 40, zqtc::ERR_ZQT_LOGIC());
  EXPECT_DEATH(
      crashWithDetail(kFile, 13, "while closing", e),
      "^" + crashStart(kFile, 13, "while closing") + printed(1000014, kFile, 40, "Logic error"));
  e.set_handled();
}

}  // namespace
}  // namespace Diagnose
