// Trace entries and the output handler they reach.
#include "basisclient/diagnose/trace_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "basisclient/diagnose/trace_output.h"
#include "basisclient/system/clock.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "basisclient/testing/trace_recording.h"

namespace Diagnose {
namespace {

using Basis::testing::assertionReport;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;
using Basis::testing::ThreadsafeDeathTest;
using testing::RecordingHandler;
using testing::ScopedRecordingHandler;
using testing::ScopedTopicLevel;
using testing::TracePiece;

TEST(TraceStream, EntriesUpToTheTopicLevelReachTheHandler) {
  const ScopedRecordingHandler recorder;
  {
    const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Error);
    { TraceStream(TRACE_BASIS, TraceTopic::Error, "x/y.cpp", 10) << "error " << 42; }
    { TraceStream(TRACE_BASIS, TraceTopic::Warning, "x/y.cpp", 11) << "warning"; }
    { TraceStream(TRACE_BASIS, TraceTopic::Fatal, "x/y.cpp", 12) << "fatal"; }
  }
  {
    const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::None);
    { TraceStream(TRACE_BASIS, TraceTopic::Fatal, "x/y.cpp", 13) << "nothing at None"; }
  }
  const std::vector<TracePiece> pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].text, "error 42\n");
  EXPECT_EQ(pieces[0].level, TraceTopic::Error);
  EXPECT_EQ(pieces[0].topic, "BasisClient");
  EXPECT_EQ(pieces[0].baseName, "y.cpp");
  EXPECT_EQ(pieces[0].line, 10);
  EXPECT_EQ(pieces[1].text, "fatal\n");
}

TEST(TraceStream, EntryFieldsAndTimeStamp) {
  const ScopedRecordingHandler recorder;
  const std::uint64_t before = System::currentTimeMicros();
  {
    TraceStream entry(TRACE_BASIS, TraceTopic::Fatal, "dir/file.cpp", 77);
    EXPECT_TRUE(entry.isActive());
    EXPECT_EQ(&entry.getTopic(), &TRACE_BASIS);
    EXPECT_STREQ(entry.getFile(), "dir/file.cpp");
    EXPECT_EQ(entry.getPiecesWritten(), 0u);
    entry << "first";
    entry.flush();
    EXPECT_EQ(entry.getPiecesWritten(), 1u);
    entry << "second";
  }
  const std::uint64_t after = System::currentTimeMicros();
  const std::vector<TracePiece> pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].text, "first");
  EXPECT_EQ(pieces[1].text, "second\n");
  EXPECT_EQ(pieces[0].timeStamp, pieces[1].timeStamp);
  EXPECT_GE(pieces[0].timeStamp, before);
  EXPECT_LE(pieces[0].timeStamp, after);
}

TEST(TraceStream, LongEntriesArriveInPiecesOf511Characters) {
  const ScopedRecordingHandler recorder;
  const std::string text(600, 'x');
  { TraceStream(TRACE_BASIS, TraceTopic::Fatal, nullptr, 0) << text.c_str(); }
  const std::vector<TracePiece> pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].text, std::string(511, 'x'));
  EXPECT_EQ(pieces[1].text, std::string(89, 'x') + "\n");

  // Exactly 511 characters fill the area; the line feed comes alone.
  recorder->clear();
  { TraceStream(TRACE_BASIS, TraceTopic::Fatal, nullptr, 0) << std::string(511, 'y').c_str(); }
  const std::vector<TracePiece> full = recorder->pieces();
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0].text.size(), 511u);
  EXPECT_EQ(full[1].text, "\n");
}

TEST(TraceStream, PiecesCountOnlyWhatTheHandlerTook) {
  const ScopedRecordingHandler recorder;
  recorder->setAccept(false);
  TraceStream entry(TRACE_BASIS, TraceTopic::Fatal, nullptr, 0);
  entry << "refused";
  entry.flush();
  EXPECT_EQ(entry.getPiecesWritten(), 0u);
  recorder->setAccept(true);
  entry << "taken";
  entry.flush();
  entry.flush();  // nothing new: no empty piece
  EXPECT_EQ(entry.getPiecesWritten(), 1u);
  EXPECT_EQ(recorder->pieces().size(), 2u);
}

TEST(TraceStream, WithoutHandlerTextIsDropped) {
  TraceOutputHandlerRef installed = takeTraceOutputHandler();
  {
    TraceStream entry(TRACE_BASIS, TraceTopic::Fatal, nullptr, 0);
    EXPECT_TRUE(entry.isActive());
    entry << std::string(2000, 'z').c_str();
    entry.flush();
    EXPECT_EQ(entry.getPiecesWritten(), 0u);
    EXPECT_TRUE(entry.good());
  }
  if (installed) setTraceOutputHandler(std::move(installed));
}

TEST(TraceStream, InactiveEntryIsABadStream) {
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Fatal);
  TraceStream entry(TRACE_BASIS, TraceTopic::Error, "a.cpp", 1);
  EXPECT_FALSE(entry.isActive());
  EXPECT_TRUE(entry.bad());
  entry << "ignored" << 1;
  EXPECT_STREQ(entry.getBaseName(), "");
  EXPECT_EQ(entry.getTimeStamp(), 0u);
}

TEST(TraceStream, BaseNames) {
  struct Case {
    const char* file;
    const char* base;
  };
  const Case cases[] = {
      {"a/b\\c.cpp", "b\\c.cpp"},  // the slash is searched first
      {"x\\y\\z.cpp", "z.cpp"},
      {"/abs/dir/f.cpp", "f.cpp"},
      {"plain.cpp", "plain.cpp"},
      {"dir/", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(TraceStream::baseNameOf(c.file), c.base) << (c.file ? c.file : "null");
  }
}

int g_evaluated = 0;
const char* sideEffect() {
  ++g_evaluated;
  return "evaluated";
}

TEST(TraceStream, TraceSiteBuildsNothingForADisabledLevel) {
  const ScopedRecordingHandler recorder;
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Error);
  g_evaluated = 0;
  DIAGNOSE_TRACE(TRACE_BASIS, TraceTopic::Warning) << sideEffect();
  EXPECT_EQ(g_evaluated, 0);
  DIAGNOSE_TRACE(TRACE_BASIS, TraceTopic::Error) << zqtc::string("string first ") << sideEffect();
  EXPECT_EQ(g_evaluated, 1);
  EXPECT_EQ(recorder->text(), "string first evaluated\n");
}

// ---- The output handler ----

TEST(TraceOutput, InstallingReturnsThePreviousHandlerAndCallsOnInstall) {
  TraceOutputHandlerRef before = takeTraceOutputHandler();
  TraceOutputHandlerRef first = testing::makeRecordingHandler();
  auto* firstRecorder = static_cast<RecordingHandler*>(first.get());
  TraceOutputHandlerRef none = setTraceOutputHandler(std::move(first));
  EXPECT_FALSE(none);
  EXPECT_EQ(firstRecorder->installs(), 1);

  TraceOutputHandlerRef previous = setTraceOutputHandler(testing::makeRecordingHandler());
  EXPECT_EQ(previous.get(), firstRecorder);
  EXPECT_EQ(previous->reference_count(), 1u);  // the caller holds the only reference

  TraceOutputHandlerRef taken = takeTraceOutputHandler();
  ASSERT_TRUE(taken);
  EXPECT_NE(taken.get(), firstRecorder);
  EXPECT_FALSE(takeTraceOutputHandler());
  if (before) setTraceOutputHandler(std::move(before));
}

TEST(TraceOutput, InstallingAtDebugLevelWritesTracingInitialized) {
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Debug);
  const ScopedRecordingHandler recorder;
  const std::vector<TracePiece> pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].text, "Tracing initialized\n");
  EXPECT_EQ(pieces[0].level, TraceTopic::Debug);
  EXPECT_EQ(pieces[0].baseName, "trace_output.cpp");
}

TEST(TraceOutput, InstallingBelowDebugLevelWritesNothing) {
  const ScopedTopicLevel level(TRACE_BASIS, TraceTopic::Interface);
  const ScopedRecordingHandler recorder;
  EXPECT_TRUE(recorder->pieces().empty());
}

// A handler that lacks the writing interface takes nothing.
class SilentHandler : public TraceBaseOutputHandler {
 public:
  explicit SilentHandler(zqtc::allocator& a) noexcept : TraceBaseOutputHandler(a) {}
};

TEST(TraceOutput, HandlerWithoutWritingInterfaceTakesNothing) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  TraceOutputHandlerRef previous =
      setTraceOutputHandler(TraceOutputHandlerRef::adopt(zqtc::new_object<SilentHandler>(a, a)));
  {
    TraceStream entry(TRACE_BASIS, TraceTopic::Fatal, nullptr, 0);
    entry << "dropped";
    entry.flush();
    EXPECT_EQ(entry.getPiecesWritten(), 0u);
  }
  takeTraceOutputHandler();
  if (previous) setTraceOutputHandler(std::move(previous));
}

// A handler that notes any call after it was taken out: installing and
// removing wait until no writer uses the handler any more.
class CheckingHandler : public TraceBaseOutputHandler, public TraceOutputHandler {
 public:
  explicit CheckingHandler(zqtc::allocator& a) noexcept : TraceBaseOutputHandler(a) {}
  bool write(TraceStream&, std::int32_t, const char*) override {
    inside.fetch_add(1);
    if (removed.load()) lateCalls.fetch_add(1);
    std::this_thread::yield();
    inside.fetch_sub(1);
    return true;
  }
  std::atomic<int> inside{0};
  std::atomic<bool> removed{false};
  static inline std::atomic<int> lateCalls{0};
};

TEST(TraceOutput, ReplacingHandlersUnderConcurrentWritersNeverUsesARemovedOne) {
  TraceOutputHandlerRef before = takeTraceOutputHandler();
  zqtc::allocator& a = zqtc::allocator::get_default();
  CheckingHandler::lateCalls = 0;
  std::atomic<bool> stop{false};
  std::atomic<long> entries{0};
  runBounded([&] {
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t) {
      writers.emplace_back([&] {
        while (!stop) {
          TraceStream(TRACE_BASIS, TraceTopic::Fatal, __FILE__, __LINE__) << "piece";
          entries.fetch_add(1);
        }
      });
    }
    while (entries.load() < 200) std::this_thread::yield();
    for (int round = 0; round < 300; ++round) {
      TraceOutputHandlerRef old = setTraceOutputHandler(
          TraceOutputHandlerRef::adopt(zqtc::new_object<CheckingHandler>(a, a)));
      if (old) {
        auto* checking = static_cast<CheckingHandler*>(old.get());
        EXPECT_EQ(checking->inside.load(), 0);
        checking->removed = true;
      }
      std::this_thread::yield();
    }
    TraceOutputHandlerRef last = takeTraceOutputHandler();
    static_cast<CheckingHandler*>(last.get())->removed = true;
    stop = true;
    for (std::thread& w : writers) w.join();
  });
  EXPECT_EQ(CheckingHandler::lateCalls.load(), 0);
  EXPECT_GT(entries.load(), 0);
  if (before) setTraceOutputHandler(std::move(before));
}

using TraceOutputDeathTest = ThreadsafeDeathTest;

TEST_F(TraceOutputDeathTest, InstallingAnEmptyHandlerCrashes) {
  EXPECT_DEATH(setTraceOutputHandler(TraceOutputHandlerRef()),
               assertionReport("basisclient/diagnose/impl/trace_output.cpp", "[0-9]+", 1000000,
                               literal_regex("Assertion failed: handler")));
}

}  // namespace
}  // namespace Diagnose
