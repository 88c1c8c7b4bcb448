// The bridge of the basis trace topics into the client trace: the line
// format against the C library's calendar, the level letters, the DEBUG 15
// gate, pieces of one entry, and entries of several threads in one file.
#include "interfaces/orvex/impl/trace/trace_topic_bridge.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/system/local_time.h"
#include "basisclient/testing/trace_recording.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using testing::readFile;
using testing::TempDirectory;
using testing::TraceFixture;

constinit Diagnose::TraceTopic TRACE_BRIDGE_TEST("BridgeTest", "bridge test entries",
                                                 Diagnose::TraceTopic::DebugFull);
const Diagnose::TraceTopicInitializer bridgeTopic(TRACE_BRIDGE_TEST);

// The expected prefix from the C library's calendar.
std::string referencePrefix(std::uint64_t micros, char letter) {
  const std::int64_t local =
      static_cast<std::int64_t>(micros) + System::cachedLocalTimeOffsetMicros();
  const std::time_t seconds = static_cast<std::time_t>(local / 1000000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::snprintf(text, sizeof text, " %04d-%02d-%02d %02d:%02d:%02d.%06lld %c", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<long long>(local % 1000000), letter);
  return text;
}

// Whether `line` begins with a prefix of the bridge's form (a blank, date,
// time with microseconds, a blank) and the letter `letter`.
bool hasPrefix(const std::string& line, char letter) {
  static const char form[] = " dddd-dd-dd dd:dd:dd.dddddd ";
  if (line.size() < 29) return false;
  for (std::size_t i = 0; i + 1 < sizeof form; ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (form[i] == 'd' ? !digit : line[i] != form[i]) return false;
  }
  return line[28] == letter;
}

TEST(TraceTopicBridge, PrefixesAgainstTheCalendar) {
  System::refreshLocalTimeOffset();
  const std::uint64_t offset = static_cast<std::uint64_t>(
      System::cachedLocalTimeOffsetMicros() < 0 ? -System::cachedLocalTimeOffsetMicros() : 0);
  for (std::uint64_t micros :
       {offset, offset + 1, std::uint64_t{1591978714123456}, std::uint64_t{951782400000000},
        std::uint64_t{951868799999999}, std::uint64_t{2147483648000001},
        std::uint64_t{253402300799999999}}) {
    char prefix[TraceOrvexWrapper::PREFIX_SIZE];
    TraceOrvexWrapper::formatPrefix(micros, 5, prefix);
    const std::string expected = referencePrefix(micros, 'd');
    EXPECT_EQ(std::string(prefix), expected) << micros;
    // 29 characters; 30 where the local time is already in the year 10000.
    EXPECT_EQ(std::string(prefix).size(), expected[5] == '-' ? 29u : 30u);
  }
  // The last day of the date conversion, 10000-01-01, has a five-digit year.
  const std::int64_t lastDay = std::int64_t{2932897} * 86400000000 + 43200123456;
  const auto lastDayMicros =
      static_cast<std::uint64_t>(lastDay - System::cachedLocalTimeOffsetMicros());
  char last[TraceOrvexWrapper::PREFIX_SIZE];
  TraceOrvexWrapper::formatPrefix(lastDayMicros, 1, last);
  EXPECT_EQ(std::string(last), referencePrefix(lastDayMicros, 'e'));
  EXPECT_EQ(std::string(last), " 10000-01-01 12:00:00.123456 e");
  // A later day, up to the largest time, keeps its time of day without a
  // date and never raises out of the trace.
  for (std::uint64_t micros :
       {lastDayMicros + 86400000000, ~std::uint64_t{0}, std::uint64_t{1} << 63}) {
    char prefix[TraceOrvexWrapper::PREFIX_SIZE];
    TraceOrvexWrapper::formatPrefix(micros, 5, prefix);
    const std::string expected = referencePrefix(micros % 86400000000 + 86400000000, 'd');
    EXPECT_EQ(std::string(prefix), " \?\?\?\?-\?\?-\?\?" + expected.substr(11)) << micros;
  }
  const std::string letters = ".n?fewiadAD";
  for (std::int32_t level = -3; level <= 7; ++level) {
    char prefix[TraceOrvexWrapper::PREFIX_SIZE];
    TraceOrvexWrapper::formatPrefix(0, level, prefix);
    EXPECT_EQ(prefix[28], letters[static_cast<std::size_t>(level + 3)]) << level;
  }
}

TEST(TraceTopicBridge, WriteLineAddsNoLineEnd) {
  TraceOrvexWrapper wrapper(nullptr);
  zqtc::ostringstream out(zqtc::allocator::get_default());
  wrapper.writeLine(out, " P", "Crypto", "provider.cpp", 120, "no end");
  wrapper.writeLine(out, " P", "Crypto", "provider.cpp", 121, "more\n");
  EXPECT_EQ(std::string(out.str().c_str()),
            " P [Crypto|provider.cpp:120] no end P [Crypto|provider.cpp:121] more\n");
}

class TraceTopicBridgeFile : public ::testing::Test {
 protected:
  void start(std::uint32_t debugLevel) {
    TraceSettings s;
    s.levelWord = traceLevelBits(TRACE_SHIFT_DEBUG, debugLevel);
    s.flush = true;
    fixture_.writer->setFileName(dir_.file("trace.prt").c_str());
    fixture_.runtime.apply(*fixture_.writer, s);
    TraceSwitches::recompute(s.levelWord, false);
  }
  void TearDown() override { TraceSwitches::recompute(0, false); }
  // The lines of the file that came through the bridge.
  std::vector<std::string> bridged() {
    fixture_.stream().flush();
    std::istringstream in(readFile(dir_.file("trace.prt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find("[BridgeTest|") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  TempDirectory dir_;
  TraceFixture fixture_;
};

TEST_F(TraceTopicBridgeFile, EntriesLandInTheTraceFileWhileDebugIs15) {
  start(15);
  {
    TraceOrvexWrapper wrapper(fixture_.writer ? &*fixture_.writer : nullptr);
    DIAGNOSE_TRACE(TRACE_BRIDGE_TEST, Diagnose::TraceTopic::Error) << "an error entry " << 42;
    const int line = __LINE__ - 1;
    const std::vector<std::string> lines = bridged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(hasPrefix(lines[0], 'e')) << lines[0];
    EXPECT_EQ(lines[0].substr(29), " [BridgeTest|trace_topic_bridge_test.cpp:" +
                                       std::to_string(line) + "] an error entry 42");
  }
  // Once the wrapper is gone, no handler takes topic entries.
  DIAGNOSE_TRACE(TRACE_BRIDGE_TEST, Diagnose::TraceTopic::Error) << "after";
  EXPECT_EQ(bridged().size(), 1u);
}

TEST_F(TraceTopicBridgeFile, ALowerDebugLevelDropsTheEntries) {
  start(4);
  TraceOrvexWrapper wrapper(&*fixture_.writer);
  DIAGNOSE_TRACE(TRACE_BRIDGE_TEST, Diagnose::TraceTopic::DebugFull) << "dropped";
  EXPECT_TRUE(bridged().empty());
}

TEST_F(TraceTopicBridgeFile, ALongEntryIsOneLine) {
  start(15);
  TraceOrvexWrapper wrapper(&*fixture_.writer);
  const std::string longText(1500, 'x');  // several pieces of the basis trace
  DIAGNOSE_TRACE(TRACE_BRIDGE_TEST, Diagnose::TraceTopic::Info) << longText.c_str();
  const std::vector<std::string> lines = bridged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - longText.size()), longText);
  EXPECT_EQ(lines[0][28], 'i');
}

TEST_F(TraceTopicBridgeFile, EntriesOfSeveralThreadsStayWhole) {
  start(15);
  TraceOrvexWrapper wrapper(&*fixture_.writer);
  // This thread writes first, so that every worker's piece is marked with
  // its thread.
  fixture_.line("begin");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        DIAGNOSE_TRACE(TRACE_BRIDGE_TEST, Diagnose::TraceTopic::Debug)
            << "thread " << t << " entry " << i;
      }
      fixture_.stream().flush();
    });
  }
  for (std::thread& t : threads) t.join();
  // Each thread's stream reaches the file in pieces, marked whenever the
  // writing thread changes; joined per thread they are whole lines.
  const std::string text = readFile(dir_.file("trace.prt"));
  const std::string marker = "\n--- THREAD ";
  std::map<std::string, std::string> perThread;
  std::string current = "start";
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(marker, at)) != std::string::npos;) {
    perThread[current] += text.substr(at, found - at);
    const std::size_t id = found + marker.size();
    const std::size_t close = text.find(" ---\n", id);
    ASSERT_NE(close, std::string::npos);
    current = text.substr(id, close - id);
    at = close + 5;
  }
  perThread[current] += text.substr(at);
  std::map<std::string, int> entries;  // per writing thread, in order
  for (const auto& [thread, stream] : perThread) {
    std::istringstream in(stream);
    for (std::string line; std::getline(in, line);) {
      if (line.find("[BridgeTest|") == std::string::npos) continue;
      ASSERT_TRUE(hasPrefix(line, 'd')) << line;
      int source = 0;
      int writer = 0;
      int entry = 0;
      int used = 0;
      ASSERT_EQ(std::sscanf(line.c_str() + 29,
                            " [BridgeTest|trace_topic_bridge_test.cpp:%d] thread %d entry %d%n",
                            &source, &writer, &entry, &used),
                3)
          << line;
      EXPECT_EQ(static_cast<std::size_t>(used), line.size() - 29) << line;
      EXPECT_EQ(entry, entries[thread + "/" + std::to_string(writer)]++) << line;
    }
  }
  int total = 0;
  for (const auto& [key, count] : entries) total += count;
  EXPECT_EQ(total, 200);
}

}  // namespace
}  // namespace ORVEX
