// The parts of the crash report that depend on the exceptions registered on
// the thread and on unwinding, written into a string stream.
#include <gtest/gtest.h>

#include <string>

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/crash.h"
#include "basisclient/diagnose/pending_exception.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "zqt/base/crash_handlers.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"
#include "zqt/base/zqt_errors.h"

namespace Diagnose {
namespace {

constexpr char kNoLocation[] =
    "NO exception throw location recorded. Stack generation system error.\n";

using Basis::testing::InFlightHooks;

std::string reportOf(const zqtc::exception& e, const char* detail = nullptr) {
  zqtc::ostringstream out(zqtc::allocator::get_default());
  writeCrashReport(out, "basisclient/x.cpp", 9, detail, e);
  const zqtc::string text = out.str();
  return std::string(text.data(), text.size());
}

std::string printed(const char* header, const char* message) {
  return std::string(header) + "\n    " + message + "\n" + kNoLocation;
}

TEST(CrashReport, OtherRegisteredExceptionsArePossibleRootCauses) {
  const InFlightHooks hooks;
  const zqtc::exception first(__FILE__, 100, zqtc::ERR_ZQT_LOGIC());
  const zqtc::exception second(__FILE__, 200, zqtc::ERR_ZQT_RUNTIME());
  first.register_on_thread();
  second.register_on_thread();
  const AssertError assertion(__FILE__, 300, zqtc::ERR_ZQT_ASSERT_ERROR(), "ok()");
  assertion.register_on_thread();  // as raise() does; not a cause of itself
  EXPECT_EQ(reportOf(assertion), "Crash at basisclient/x.cpp:9\nReason:\n" +
                                     printed("exception  1: no.1000000  (basisclient/diagnose/impl/"
                                             "crash_report_test.cpp:300)",
                                             "Assertion failed: ok()") +
                                     "Possible root cause: " +
                                     printed("exception  1: no.1000013  (basisclient/diagnose/impl/"
                                             "crash_report_test.cpp:200)",
                                             "Runtime error") +
                                     "Possible root cause: " +
                                     printed("exception  1: no.1000014  (basisclient/diagnose/impl/"
                                             "crash_report_test.cpp:100)",
                                             "Logic error"));
}

// A copy shares the record: it is the same error, not a cause of it.
TEST(CrashReport, ACopyOfTheCrashingExceptionIsNoRootCause) {
  const InFlightHooks hooks;
  const zqtc::exception e(__FILE__, 5, zqtc::ERR_ZQT_LOGIC());
  const zqtc::exception copy(e);
  copy.register_on_thread();
  EXPECT_EQ(reportOf(e).find("Possible root cause"), std::string::npos);
}

struct ReportWhileUnwinding {
  const zqtc::exception* crashing;
  std::string* report;
  ~ReportWhileUnwinding() { *report = reportOf(*crashing); }
};

TEST(CrashReport, WhileUnwindingTheExceptionInFlightIsNamed) {
  const zqtc::exception e(__FILE__, 5, zqtc::ERR_ZQT_LOGIC());
  std::string report;
  try {
    const ReportWhileUnwinding during{&e, &report};
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(report, "Crash at basisclient/x.cpp:9\nReason:\n" +
                        printed("exception  1: no.1000014  (basisclient/diagnose/impl/"
                                "crash_report_test.cpp:5)",
                                "Logic error") +
                        "Uncaught exception detected (possibly root cause):\n"
                        "Unknown pending exception\nThrow location of the exception unknown\n");
}

TEST(CrashReport, UnknownPositionWithDetail) {
  const zqtc::exception e(__FILE__, 1, zqtc::ERR_ZQT_UNHANDLED_EXC());
  EXPECT_EQ(reportOf(e), "Crash at unknown position\n");
  EXPECT_EQ(reportOf(e, "in scope"), "Crash at unknown position\nDetail: in scope\n");
}

TEST(PendingException, NothingWithoutRegisteredOrUnwindingException) {
  zqtc::ostringstream out(zqtc::allocator::get_default());
  writePendingException(out, "heading");
  EXPECT_EQ(out.str().size(), 0u);

  const InFlightHooks hooks;
  const zqtc::exception e(__FILE__, 7, zqtc::ERR_ZQT_LOGIC());
  e.register_on_thread();
  writePendingException(out, "heading");
  const zqtc::string text = out.str();
  EXPECT_EQ(std::string(text.data(), text.size()),
            "heading\n" + printed("exception  1: no.1000014  (basisclient/diagnose/impl/"
                                  "crash_report_test.cpp:7)",
                                  "Logic error"));
}

}  // namespace
}  // namespace Diagnose
