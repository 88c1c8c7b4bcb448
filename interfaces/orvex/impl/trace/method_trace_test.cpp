#include "interfaces/orvex/impl/trace/method_trace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using testing::FakeTraceRuntime;
using testing::StringTraceContext;

constexpr TraceLevelWord METHOD_4 = traceLevelBits(TRACE_SHIFT_METHOD, 4);
constexpr TraceLevelWord METHOD_15 = traceLevelBits(TRACE_SHIFT_METHOD, 15);
constexpr TraceLevelWord DEBUG_15 = traceLevelBits(TRACE_SHIFT_DEBUG, 15);
constexpr TraceLevelWord APPLICATION_4 = traceLevelBits(TRACE_SHIFT_APPLICATION, 4);

class MethodTraceTest : public ::testing::Test {
 protected:
  MethodTraceTest() { writer.runtime = &runtime; }

  // A traced operation that returns a code, with one detail line.
  ORVEX_Retcode execute(const char* sql) {
    ORVEX_METHOD_TRACE(trace, &runtime, "Statement::execute");
    if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, 15)) *out << "sql=" << sql << '\n';
    return trace.returns(ORVEX_OK);
  }
  // A traced operation without a traced return value.
  void close() { ORVEX_METHOD_TRACE(trace, &runtime, "Connection::close"); }
  // One that leaves by an exception after tracing nothing else.
  void fail() {
    ORVEX_METHOD_TRACE(trace, &runtime, "Connection::fail");
    throw std::runtime_error("failed");
  }
  // An operation of the APPLICATION category.
  bool bind(bool traceReturn) {
    ORVEX_APPLICATION_TRACE(trace, &runtime, "PreparedStatement::bindParameter");
    if (traceReturn) return trace.returns(true);
    return true;
  }

  StringTraceContext writer;
  FakeTraceRuntime runtime{&writer};
};

TEST_F(MethodTraceTest, LinesOfTheLevelWord) {
  struct Case {
    TraceLevelWord word;
    const char* lines;
  };
  const Case cases[] = {
      {0, ""},
      {DEBUG_15, ""},  // no method-call level: no ">" lines, and so no detail lines either
      {traceLevelBits(TRACE_SHIFT_METHOD, 3), ""},
      {METHOD_4, ">Statement::execute\n<=ORVEX_OK\n>Connection::close\n<\n"},
      {METHOD_4 | DEBUG_15,
       ">Statement::execute\nsql=SELECT 1\n<=ORVEX_OK\n>Connection::close\n<\n"},
      {METHOD_15 | traceLevelBits(TRACE_SHIFT_DEBUG, 14),
       ">Statement::execute\n<=ORVEX_OK\n>Connection::close\n<\n"},
      {METHOD_4 | APPLICATION_4 | traceLevelBits(TRACE_SHIFT_SQL, 15),
       ">Statement::execute\n<=ORVEX_OK\n>Connection::close\n<\n"},
  };
  for (const Case& c : cases) {
    StringTraceContext fresh;
    runtime.setWriter(&fresh);
    runtime.setLevelWord(c.word);
    EXPECT_EQ(execute("SELECT 1"), ORVEX_OK);
    close();
    EXPECT_EQ(fresh.text(), c.lines) << std::hex << c.word;
  }
}

TEST_F(MethodTraceTest, ApplicationCategory) {
  struct Case {
    TraceLevelWord word;
    bool traceReturn;
    const char* lines;
  };
  const Case cases[] = {
      {METHOD_4, false, ""},  // the category's own switch gates the enter line
      {traceLevelBits(TRACE_SHIFT_APPLICATION, 3) | METHOD_4, false, ""},
      {APPLICATION_4, false, ">PreparedStatement::bindParameter\n<\n"},
      // A traced return value marks the call even when it writes nothing:
      // without the method-call level there is no "<=" and no "<".
      {APPLICATION_4, true, ">PreparedStatement::bindParameter\n"},
      // With it, "<=" needs the category's own level 4.
      {APPLICATION_4 | METHOD_4, true, ">PreparedStatement::bindParameter\n<=true\n"},
      {APPLICATION_4 | METHOD_4, false, ">PreparedStatement::bindParameter\n<\n"},
  };
  for (const Case& c : cases) {
    StringTraceContext fresh;
    runtime.setWriter(&fresh);
    runtime.setLevelWord(c.word);
    bind(c.traceReturn);
    EXPECT_EQ(fresh.text(), c.lines) << std::hex << c.word;
    if (!fresh.masks.empty()) {
      EXPECT_EQ(fresh.masks.front(), traceLevelBits(16, 15));
    }
  }
}

TEST_F(MethodTraceTest, ExceptionsCloseWithExitLineNeverReturnLine) {
  runtime.setLevelWord(METHOD_4);
  EXPECT_THROW(fail(), std::runtime_error);
  EXPECT_EQ(writer.text(), ">Connection::fail\n<\n");
}

TEST_F(MethodTraceTest, NestingShowsOnlyInTheOrder) {
  runtime.setLevelWord(METHOD_4);
  {
    ORVEX_METHOD_TRACE(outer, &runtime, "Connection::connect");
    execute("x");
    close();
  }
  EXPECT_EQ(writer.text(),
            ">Connection::connect\n>Statement::execute\n<=ORVEX_OK\n>Connection::close\n<\n<\n");
}

TEST_F(MethodTraceTest, ReturnValuesOfEveryType) {
  runtime.setLevelWord(METHOD_4);
  auto traced = [&](auto value) {
    StringTraceContext fresh;
    runtime.setWriter(&fresh);
    {
      ORVEX_METHOD_TRACE(trace, &runtime, "X::y");
      EXPECT_EQ(trace.returns(value), value);
    }
    return fresh.text();
  };
  EXPECT_EQ(traced(ORVEX_NO_DATA_FOUND), ">X::y\n<=ORVEX_NO_DATA_FOUND\n");
  EXPECT_EQ(traced(static_cast<ORVEX_Retcode>(7)), ">X::y\n<=INVALID(7)\n");
  EXPECT_EQ(traced(std::int32_t{-5}), ">X::y\n<=-5\n");
  EXPECT_EQ(traced(std::uint32_t{4294967295u}), ">X::y\n<=4294967295\n");
  EXPECT_EQ(traced(std::int64_t{-5000000000}), ">X::y\n<=-5000000000\n");
  EXPECT_EQ(traced(true), ">X::y\n<=true\n");
  EXPECT_EQ(traced(false), ">X::y\n<=false\n");
}

// Argument lines: "name=value" of each kind, and a detail line, only with
// the DEBUG category at 15 in a traced call; a printer is called only for
// a line it writes.
TEST_F(MethodTraceTest, ArgumentLinesOfEveryKind) {
  struct Case {
    TraceLevelWord word;
    const char* lines;
  };
  const char* text = "T1";
  int printed = 0;
  const auto call = [&] {
    ORVEX_METHOD_TRACE(trace, &runtime, "X::y");
    trace.argument("a", std::int32_t{-5});
    trace.argument("b", std::uint32_t{4294967295u});
    trace.argument("c", std::int64_t{-5000000000});
    trace.argument("d", std::uint64_t{18446744073709551615u});
    trace.argument("e", true);
    trace.argument("f", static_cast<const void*>(nullptr));
    trace.argument("g", text);
    trace.argument("h", static_cast<const char*>(nullptr));
    trace.argument("i", std::int16_t{-3});
    trace.argument("j", [&](zqtc::ostream& out) {
      ++printed;
      out << "RESULT[" << 7 << ']';
    });
    trace.line("parsing k");
  };
  const Case cases[] = {
      {0, ""},
      {DEBUG_15, ""},
      {METHOD_4, ">X::y\n<\n"},
      {METHOD_4 | traceLevelBits(TRACE_SHIFT_DEBUG, 14), ">X::y\n<\n"},
      {METHOD_4 | DEBUG_15,
       ">X::y\na=-5\nb=4294967295\nc=-5000000000\nd=18446744073709551615\ne=1\nf="
       "0x0000000000000000\ng=T1\nh=\n"
       "i=-3\nj=RESULT[7]\nparsing k\n<\n"},
  };
  for (const Case& c : cases) {
    StringTraceContext fresh;
    runtime.setWriter(&fresh);
    runtime.setLevelWord(c.word);
    printed = 0;
    call();
    EXPECT_EQ(fresh.text(), c.lines) << std::hex << c.word;
    EXPECT_EQ(printed, c.word == (METHOD_4 | DEBUG_15) ? 1 : 0) << std::hex << c.word;
  }
}

TEST_F(MethodTraceTest, RecordsThatAreNotActive) {
  runtime.setLevelWord(METHOD_4 | DEBUG_15);
  MethodTrace zero{};
  EXPECT_EQ(traceReturnValue(ORVEX_OK, &zero, 0), ORVEX_OK);
  EXPECT_EQ(zero.returnTraced, 0);
  EXPECT_EQ(traceReturnValue(ORVEX_OK, nullptr, 0), ORVEX_OK);
  EXPECT_EQ(MethodTrace::getStream(&zero, TRACE_SHIFT_DEBUG, 15), nullptr);
  EXPECT_EQ(MethodTrace::getStream(nullptr, TRACE_SHIFT_DEBUG, 15), nullptr);
  traceMethodExit(zero);
  MethodTrace::leave(nullptr);
  traceMethodEnter(nullptr, zero, "X::y", 0);
  EXPECT_EQ(zero.owner, nullptr);
  EXPECT_EQ(writer.text(), "");

  // The runtime hands out no settings while the level word is 0 (the switch
  // may still be on for a moment): the record stays untouched.
  runtime.setLevelWord(0);
  TraceSwitches::recompute(METHOD_4, false);
  MethodTrace record{};
  traceMethodEnter(&runtime, record, "X::y", 0);
  EXPECT_EQ(record.owner, nullptr);
  EXPECT_EQ(record.runtime, nullptr);

  // Without a writer the record is active but writes nothing.
  FakeTraceRuntime silent(nullptr);
  silent.setLevelWord(METHOD_4);
  traceMethodEnter(&silent, record, "X::y", 0);
  EXPECT_NE(record.owner, nullptr);
  EXPECT_EQ(traceReturnValue(ORVEX_OK, &record, 0), ORVEX_OK);
  EXPECT_EQ(record.returnTraced, 1);
  MethodTrace::leave(&record);
}

TEST_F(MethodTraceTest, DetailStreamsFollowTheLevelOfTheirCategory) {
  runtime.setLevelWord(METHOD_4 | traceLevelBits(TRACE_SHIFT_DEBUG, 3));
  MethodTrace record{};
  traceMethodEnter(&runtime, record, "X::y", 0);
  EXPECT_NE(MethodTrace::getStream(&record, TRACE_SHIFT_DEBUG, 3), nullptr);
  EXPECT_EQ(MethodTrace::getStream(&record, TRACE_SHIFT_DEBUG, 4), nullptr);
  EXPECT_EQ(MethodTrace::getStream(&record, TRACE_SHIFT_SQL, 1), nullptr);
  // A record without a writer of its own takes the runtime's.
  record.writer = nullptr;
  EXPECT_EQ(MethodTrace::getStream(&record, TRACE_SHIFT_DEBUG, 1), &writer.captured.out());
}

}  // namespace
}  // namespace ORVEX
