#include "basisclient/diagnose/trace_entry_exit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "basisclient/testing/trace_recording.h"
#include "zqt/base/exception.h"
#include "zqt/base/zqt_errors.h"

namespace Diagnose {
namespace {

using testing::ScopedRecordingHandler;
using testing::ScopedTopicLevel;
using testing::TracePiece;

constexpr char kMethod[] = "void Demo::method(int)";

using Basis::testing::literal_regex;

bool matches(const std::string& text, const std::string& pattern) {
  return ::testing::Value(text, ::testing::MatchesRegex(pattern));
}

// "<word> void Demo::method(int)(<digits>usec)" and a line end.
std::string exitLine(const char* word) {
  return literal_regex(std::string(word) + " " + kMethod + "(") + "[0-9]+" +
         literal_regex("usec)\n");
}

// The Enter entry: its line, then the line end of its close.
void expectEnterEntry(const std::vector<TracePiece>& pieces) {
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].text, std::string("Enter ") + kMethod + "\n");
  EXPECT_EQ(pieces[1].text, "\n");
}

TEST(TraceEntryExit, MethodLeftNormallyGivesEnterAndExitEntries) {
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Interface);
  {
    TraceEntryExit trace(TRACE_BASIS, TraceTopic::Interface, kMethod, "src/demo.cpp", 40);
    ASSERT_TRUE(trace.isArmed());
    ASSERT_NE(trace.stream(), nullptr);
  }
  const std::vector<TracePiece> pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 3u);
  expectEnterEntry(pieces);
  EXPECT_TRUE(matches(pieces[2].text, exitLine("Exit"))) << pieces[2].text;
  EXPECT_EQ(pieces[2].line, 40);
  EXPECT_EQ(pieces[2].baseName, "demo.cpp");
  EXPECT_EQ(pieces[2].level, TraceTopic::Interface);
  EXPECT_GE(pieces[2].timeStamp, pieces[0].timeStamp);
}

TEST(TraceEntryExit, BodyLinesJoinTheEnterEntryAndLeaveTakesItsOwnPosition) {
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Interface);
  {
    TraceEntryExit trace(TRACE_BASIS, TraceTopic::Interface, kMethod, "src/demo.cpp", 40);
    *trace.stream() << "argument=7";
    trace.leave("src/other.cpp", 99, true);
    EXPECT_FALSE(trace.isArmed());
    EXPECT_EQ(trace.stream(), nullptr);
  }
  const std::vector<TracePiece> pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[1].text, "argument=7\n");
  EXPECT_EQ(pieces[2].baseName, "other.cpp");
  EXPECT_EQ(pieces[2].line, 99);
}

TEST(TraceEntryExit, LeaveWithoutReopenEndsTheEnterEntry) {
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Interface);
  TraceEntryExit trace(TRACE_BASIS, TraceTopic::Interface, kMethod, "src/demo.cpp", 40);
  trace.leave(nullptr, 0, false);
  const std::vector<TracePiece> pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(matches(pieces[1].text, exitLine("Exit"))) << pieces[1].text;
  EXPECT_EQ(pieces[1].line, 40);
}

TEST(TraceEntryExit, BelowTheTopicLevelNothingIsWritten) {
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Info);
  {
    TraceEntryExit trace(TRACE_BASIS, TraceTopic::Interface, kMethod, "src/demo.cpp", 40);
    EXPECT_FALSE(trace.isArmed());
    EXPECT_EQ(trace.stream(), nullptr);
  }
  EXPECT_TRUE(recorder->pieces().empty());
}

TEST(TraceEntryExit, ExceptionExitPrintsTheRegisteredException) {
  const Basis::testing::InFlightHooks hooks;
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Interface);
  try {
    TraceEntryExit trace(TRACE_BASIS, TraceTopic::Interface, kMethod, "src/demo.cpp", 40);
    zqtc::exception e("src/demo.cpp", 41, zqtc::ERR_ZQT_LOGIC());
    zqtc::raise_exception(e);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
  const std::string text = recorder->text();
  EXPECT_TRUE(matches(text, literal_regex(std::string("Enter ") + kMethod + "\n\n") +
                                exitLine("ExcExit") + literal_regex("exception  1: no.") +
                                "[0-9]+" +
                                literal_regex("  (src/demo.cpp:41)\n    Logic error\n"
                                              "NO exception throw location recorded. Stack "
                                              "generation system error.\n\n")))
      << text;
  EXPECT_EQ(text.find("Unknown pending exception"), std::string::npos);
}

TEST(TraceEntryExit, ExceptionExitWithoutARegisteredException) {
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Interface);
  try {
    TraceEntryExit trace(TRACE_BASIS, TraceTopic::Interface, kMethod, "src/demo.cpp", 40);
    throw 7;
  } catch (int) {
  }
  EXPECT_TRUE(matches(recorder->text(),
                      literal_regex(std::string("Enter ") + kMethod + "\n\n") +
                          exitLine("ExcExit") +
                          literal_regex("Unknown pending exception\nThrow location of the "
                                        "exception unknown\n\n")))
      << recorder->text();
}

}  // namespace
}  // namespace Diagnose
