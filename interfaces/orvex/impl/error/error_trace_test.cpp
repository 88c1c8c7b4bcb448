// Runtime errors and caught exceptions through a connection item, the
// error trace, the trace stop and the last-error record, with a runtime
// double that collects the trace in a string.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error_codes/last_error_record.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/testing/error_trace_runtime_double.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/sstream.h"
#include "zqt/base/string.h"

namespace ORVEX {
namespace {

zqtc::allocator& traceHeap() { return zqtc::allocator::get_default(); }

using FakeRuntime = testing::FakeErrorTraceRuntime;

class FakeItem : public ConnectionItem {
 public:
  explicit FakeItem(ErrorTraceRuntime* runtime) : runtime_(runtime) {}
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return runtime_; }

 private:
  ErrorTraceRuntime* runtime_;
};

class ErrorTrace : public ::testing::Test {
 protected:
  void TearDown() override { TraceSwitches::recompute(0, false); }

  FakeRuntime runtime;
  FakeItem item{&runtime};
  Error error{traceHeap()};
};

constexpr TraceLevelWord METHODS = traceLevelBits(TRACE_SHIFT_METHOD, 4);
constexpr TraceLevelWord SQL_ERRORS = traceLevelBits(TRACE_SHIFT_SQL, 2);

TEST_F(ErrorTrace, EntryLayoutByLevel) {
  error.addError(100, 0, 7, "01000", "warn", 4, ORVEX_StringEncodingType::UTF8);
  error.addError(-10807, 2, 1, "08S01", "down", 4, ORVEX_StringEncodingType::UTF8);
  error.addError(5, 1, 3, "", "plain\n", 6, ORVEX_StringEncodingType::UTF8);
  error.addMemoryAllocationFailed(1);
  zqtc::ostringstream out(traceHeap());
  error.traceErrors(out);
  EXPECT_EQ(std::string(out.str().data()),
            "SQL WARNING  :\n"
            "  SQLCODE  : 100\n"
            "  SQLSTATE : 01000\n"
            "  MESSAGE  : warn\n"
            "SQL ERROR (CONNECTION RELEASING)  :\n"
            "  SQLCODE  : -10807\n"
            "  SQLSTATE : 08S01\n"
            "  MESSAGE  : down\n"
            "SQL ERROR  :\n"
            "  SQLCODE  : 5\n"
            "  MESSAGE  : plain\n\n"
            "SQL ERROR (CONNECTION RELEASING)  :\n"
            "  SQLCODE  : -10760\n"
            "  SQLSTATE : HY001\n"
            "  MESSAGE  : Memory allocation failed.\n");
  zqtc::ostringstream one(traceHeap());
  error.traceError(one, 2);
  EXPECT_EQ(std::string(one.str().data()), "SQL ERROR  :\n  SQLCODE  : 5\n  MESSAGE  : plain\n\n");
}

TEST_F(ErrorTrace, SetRuntimeErrorWithEveryTraceOn) {
  runtime.setTraceFlags(METHODS | traceLevelBits(TRACE_SHIFT_DEBUG, 15) | SQL_ERRORS);
  error.setRuntimeError(item, RuntimeError::CONNECTION_FAILED, "db.example:30015", "refused");
  EXPECT_EQ(runtime.trace(),
            ">Error::setRuntimeError\n"
            "error=47\n"
            ">Error::traceErrorAndEvaluateTraceStopping\n"
            "SQL ERROR  :\n"
            "  SQLCODE  : -10709\n"
            "  MESSAGE  : Connection failed (db.example:30015:refused)\n"
            "<\n"
            "<\n");
  EXPECT_EQ(runtime.counted, std::vector<std::int32_t>{-10709});
  EXPECT_EQ(runtime.switchedOff, 0);
  EXPECT_EQ(lastErrorRecord().flag, 1);
  EXPECT_EQ(lastErrorRecord().code, -10709);
  EXPECT_EQ(error.getErrorLevel(0), 1);
  EXPECT_EQ(error.getErrorPosition(0), 1);
}

TEST_F(ErrorTrace, WhereTheEntriesAreWritten) {
  struct Case {
    TraceLevelWord flags;
    bool written;
    const char* why;
  };
  const Case cases[] = {
      {0, false, "nothing traced"},
      {SQL_ERRORS, true, "SQL at ERROR"},
      {traceLevelBits(TRACE_SHIFT_SQL, 1), false, "SQL below ERROR"},
      {METHODS | traceLevelBits(TRACE_SHIFT_DEBUG, 2), true, "DEBUG inside a method trace"},
      {METHODS | traceLevelBits(TRACE_SHIFT_DEBUG, 1), false, "DEBUG below ERROR"},
      {traceLevelBits(TRACE_SHIFT_DEBUG, 15), false, "DEBUG without method trace"},
  };
  for (const Case& c : cases) {
    FakeRuntime r;
    r.setTraceFlags(c.flags);
    Error e(traceHeap());
    e.setRuntimeError(r, RuntimeError::SESSION_NOT_CONNECTED);
    EXPECT_EQ(r.trace().find("  MESSAGE  : Session not connected\n") != std::string::npos,
              c.written)
        << c.why << ": " << r.trace();
    // The stop is counted whatever is traced.
    EXPECT_EQ(r.counted, std::vector<std::int32_t>{-10821}) << c.why;
  }
}

TEST_F(ErrorTrace, TraceStopsAfterTheConfiguredOccurrences) {
  runtime.stopAfter(-10821, 2);
  error.setRuntimeError(item, RuntimeError::SESSION_NOT_CONNECTED);
  EXPECT_EQ(runtime.switchedOff, 0);
  error.setRuntimeError(item, RuntimeError::INVALID_ISOLATION_LEVEL, 7);  // another code
  EXPECT_EQ(runtime.switchedOff, 0);
  error.setRuntimeError(item, RuntimeError::SESSION_NOT_CONNECTED);
  EXPECT_EQ(runtime.switchedOff, 1);
  EXPECT_EQ(runtime.counted, (std::vector<std::int32_t>{-10821, -10101, -10821}));
}

TEST_F(ErrorTrace, TheCodeEvaluated) {
  // No entry: nothing is counted, the record holds 0.
  lastErrorRecord() = {0, 99};
  error.traceErrorAndEvaluateTraceStopping(&runtime);
  EXPECT_TRUE(runtime.counted.empty());
  EXPECT_EQ(lastErrorRecord().flag, 1);
  EXPECT_EQ(lastErrorRecord().code, 0);
  // Entries lost: the memory-allocation error.
  error.addMemoryAllocationFailed(1);
  error.setRuntimeError(runtime, RuntimeError::SESSION_NOT_CONNECTED);
  EXPECT_EQ(runtime.counted, std::vector<std::int32_t>{-10760});
  EXPECT_EQ(lastErrorRecord().code, -10760);
  // Without a runtime only the record is set.
  Error other(traceHeap());
  FakeItem alone(nullptr);
  other.setRuntimeError(alone, RuntimeError::INVALID_ISOLATION_LEVEL, 3);
  EXPECT_EQ(other.getErrorCode(0), -10101);
  EXPECT_EQ(std::string(other.getErrorText(0)), "Invalid value for ISOLATIONLEVEL (3)");
  EXPECT_EQ(lastErrorRecord().code, -10101);
}

TEST_F(ErrorTrace, ExceptionsCaughtAtABoundary) {
  runtime.setTraceFlags(SQL_ERRORS);
  // Without an error record.
  const zqtc::exception bare(zqtc::impl::empty_exception);
  error.setFromException(item, bare, RuntimeError::UNHANDLED_EXCEPTION);
  EXPECT_EQ(error.getErrorCode(0), -10910);
  EXPECT_EQ(error.getErrorLevel(0), 2);
  EXPECT_EQ(error.getErrorPosition(0), 1);
  EXPECT_STREQ(error.getSQLState(0), "HY001");
  EXPECT_STREQ(error.getErrorText(0),
               "Internal Error: Unhandled exception unknown:0 - (0) unknown");
  EXPECT_NE(runtime.trace().find("SQL ERROR (CONNECTION RELEASING)  :\n  SQLCODE  : -10910\n"),
            std::string::npos);

  // With a record: the raise site and the template, without the values of
  // its parameters (which may hold connect properties).
  zqtc::exception raised(__FILE__, 4711, ERR_ORVEX_INVALID_COMMUNICATIONURI());
  raised << zqtc::msgarg_text("uri", "vexa:remote://h:1/?PASSWORD=secret");
  error.setFromException(item, raised, RuntimeError::SECURE_STORE_ERROR);
  EXPECT_EQ(error.getErrorCode(1), -10757);
  EXPECT_STREQ(error.getSQLState(1), "");
  EXPECT_STREQ(
      error.getErrorText(1),
      "Secure store error: interfaces/orvex/impl/error/error_trace_test.cpp:4711 - (200100) "
      "Invalid communication URI: $uri$");
  EXPECT_EQ(runtime.trace().find("secret"), std::string::npos);

  const zqtc::exception state(__FILE__, 12, ERR_ORVEX_NO_TRANSACTION_STARTED());
  error.setFromException(item, state, RuntimeError::TRANSACTION_STATE_EXCEPTION);
  EXPECT_STREQ(error.getErrorText(2),
               "Internal Error: Invalid transaction state: "
               "interfaces/orvex/impl/error/error_trace_test.cpp:12 - (200502) Expected started "
               "transaction");
  EXPECT_EQ(runtime.counted, (std::vector<std::int32_t>{-10910, -10757, -10922}));

  // Earlier errors lost: only counted, nothing traced.
  Error lossy(traceHeap());
  lossy.addMemoryAllocationFailed(1);
  FakeRuntime quiet;
  quiet.setTraceFlags(SQL_ERRORS);
  const FakeItem quietItem(&quiet);
  lossy.setFromException(quietItem, state, RuntimeError::TRANSACTION_STATE_EXCEPTION);
  EXPECT_EQ(lossy.getErrorCount(), 2u);
  EXPECT_TRUE(quiet.counted.empty());
  EXPECT_EQ(quiet.trace(), "");
}

// A traced error drives the trace writer's trace only on error: the error's
// own lines are the last of the ring that the next piece of the same thread
// dumps, a thread that records no error starts no dump, and the trace after
// the error follows until the writer closes.
TEST(ErrorTraceOnError, TheTracedErrorIsTheLastLineBeforeTheDumpMarker) {
  internal::resetTraceFileEnvironmentCheck();
  testing::TempDirectory dir;
  const std::string file = dir.file("on-error.prt");
  {
    testing::TraceFixture f;
    TraceSettings s = testing::settingsWith(SQL_ERRORS);
    s.errorMode = true;
    s.errorCodes[0] = -10821;
    s.errorCodeCount = 1;
    s.errorBufferSize = 8192;
    s.maxOccurrences = -1;
    f.writer->setFileName(file.c_str());
    f.runtime.apply(*f.writer, s);
    TraceSwitches::recompute(s.levelWord, false);

    f.line("before the error");
    Error failing(traceHeap());
    auto elsewhere = std::async(std::launch::async, [&] {
      // Another thread's piece: it recorded no error and dumps nothing.
      f.line("other thread");
    });
    ASSERT_EQ(elsewhere.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    failing.setRuntimeError(f.runtime, RuntimeError::SESSION_NOT_CONNECTED);
    EXPECT_EQ(lastErrorRecord().flag, 1);
    f.line("after the error");
    EXPECT_EQ(lastErrorRecord().flag, 0);  // read and cleared by the dump
    TraceSwitches::recompute(0, false);
  }
  const std::string body = testing::bodyOf(testing::readFile(file));
  const std::size_t other = body.find("other thread\n");
  ASSERT_NE(other, std::string::npos) << body;
  EXPECT_EQ(body.substr(0, body.find("before the error\n")),
            "\n<--- SKIPPED 0 LINES --->\n\n"
            "<--- START DUMPING DUE TO ERROR OCCURRENCE 1/UNLIMITED (Error Code: -10821) --->\n")
      << body;
  // The thread markers of the ring stand between the two threads' lines.
  EXPECT_EQ(body.substr(body.find("SQL ERROR")),
            "SQL ERROR  :\n"
            "  SQLCODE  : -10821\n"
            "  MESSAGE  : Session not connected\n"
            "\n<--- ERROR OCCURRENCE HERE 1/UNLIMITED (Error Code: -10821) --->\n"
            "after the error\n"
            "\n<--- END OF ERROR 1/UNLIMITED (Error Code: -10821) --->\n")
      << body;
}

TEST(LastErrorRecord, EachThreadHasItsOwn) {
  Error e(traceHeap());
  e.addError(-1, 1, 1, "", "mine", 4, ORVEX_StringEncodingType::UTF8);
  EXPECT_EQ(lastErrorRecord().flag, 1);
  EXPECT_EQ(lastErrorRecord().code, -1);
  auto other = std::async(std::launch::async, [] {
    const LastErrorRecord fresh = lastErrorRecord();
    setLastError(42);
    return fresh.flag == 0 && fresh.code == 0 && lastErrorRecord().code == 42;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(other.get());
  EXPECT_EQ(lastErrorRecord().code, -1);
}

}  // namespace
}  // namespace ORVEX
