#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "interfaces/orvex/impl/error_codes/last_error_record.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"

namespace ORVEX {
namespace {

using testing::bodyOf;
using testing::readFile;
using testing::settingsWith;
using testing::SQL_DEBUG;
using testing::TempDirectory;
using testing::TraceFixture;

TraceSettings errorSettings(std::initializer_list<std::int32_t> codes, std::uint64_t bufferSize,
                            std::int32_t maxOccurrences) {
  TraceSettings s = settingsWith(SQL_DEBUG);
  s.errorMode = true;
  for (const std::int32_t code : codes) s.errorCodes[s.errorCodeCount++] = code;
  s.errorBufferSize = bufferSize;
  s.maxOccurrences = maxOccurrences;
  return s;
}

std::string start(std::int32_t count, const char* maximum, std::int32_t code,
                  std::uint64_t skipped) {
  return "\n<--- SKIPPED " + std::to_string(skipped) +
         " LINES --->\n\n<--- START DUMPING DUE TO ERROR OCCURRENCE " + std::to_string(count) +
         "/" + maximum + " (Error Code: " + std::to_string(code) + ") --->\n";
}
std::string here(std::int32_t count, const char* maximum, std::int32_t code) {
  return "\n<--- ERROR OCCURRENCE HERE " + std::to_string(count) + "/" + maximum +
         " (Error Code: " + std::to_string(code) + ") --->\n";
}
std::string end(std::int32_t count, const char* maximum, std::int32_t code) {
  return "\n<--- END OF ERROR " + std::to_string(count) + "/" + maximum +
         " (Error Code: " + std::to_string(code) + ") --->\n";
}

class TraceErrorModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    internal::resetTraceFileEnvironmentCheck();
    lastErrorRecord() = LastErrorRecord();
    fixture_.emplace();
    fixture_->writer->setFileName(name().c_str());
  }
  void TearDown() override { lastErrorRecord() = LastErrorRecord(); }

  std::string name() const { return dir_.file("errors.prt"); }
  void apply(const TraceSettings& s) { fixture_->runtime.apply(*fixture_->writer, s); }
  // A line, and the error the runtime traced with it.
  void line(const std::string& text) {
    fixture_->line(text);
    traced_ += text + "\n";
  }
  void error(std::int32_t code) {
    line("ERR " + std::to_string(code));
    setLastError(code);
  }
  // Ends the writer (an open dump is closed) and gives what follows the
  // banner.
  std::string finish() {
    fixture_.reset();
    return bodyOf(readFile(name()));
  }
  std::string body() const { return bodyOf(readFile(name())); }

  TempDirectory dir_;
  std::optional<TraceFixture> fixture_;
  std::string traced_;  // every line written, in order
};

TEST_F(TraceErrorModeTest, ADumpHoldsTheTraceBeforeAndAfterTheError) {
  apply(errorSettings({10}, 4096, -1));
  EXPECT_NE(readFile(name()).find("Trace Only On Error Codes (Unlimited Occurences, Buffer Size = "
                                  "2048): 10\n"),
            std::string::npos);
  line("before 1");
  line("before 2");
  error(10);
  EXPECT_EQ(body(), "");  // nothing reaches the file before a listed error
  line("after 1");        // the dump starts with the next piece
  EXPECT_EQ(body(), start(1, "UNLIMITED", 10, 0) + "before 1\nbefore 2\nERR 10\n" +
                        here(1, "UNLIMITED", 10));
  line("after 2");
  EXPECT_EQ(finish(), start(1, "UNLIMITED", 10, 0) + "before 1\nbefore 2\nERR 10\n" +
                          here(1, "UNLIMITED", 10) + "after 1\nafter 2\n" +
                          end(1, "UNLIMITED", 10));
}

TEST_F(TraceErrorModeTest, AWrappedRingLeavesOutItsPartialOldestLineAndCountsTheLost) {
  const std::size_t ring = 64;
  apply(errorSettings({10}, 2 * ring, -1));
  // Lines of 10 bytes, more than three rings' worth.
  for (int i = 0; i < 21; ++i) line("line " + std::to_string(1000 + i));
  error(10);
  line("after");
  // What the ring must hold: the last 64 bytes written before "after".
  const std::string kept = traced_.substr(0, traced_.size() - 6);
  const std::string lost = kept.substr(0, kept.size() - ring);
  const std::string inRing = kept.substr(kept.size() - ring);
  const std::string whole = inRing.substr(inRing.find('\n') + 1);
  const std::size_t lostLines =
      static_cast<std::size_t>(std::count(lost.begin(), lost.end(), '\n'));
  EXPECT_EQ(lostLines, 15u);  // 153 bytes overwritten
  EXPECT_EQ(finish(), start(1, "UNLIMITED", 10, lostLines) + whole + here(1, "UNLIMITED", 10) +
                          "after\n" + end(1, "UNLIMITED", 10));
}

TEST_F(TraceErrorModeTest, TheRingFillingDuringADumpEndsItAndDropsThatPiece) {
  apply(errorSettings({10}, 128, -1));  // a ring of 64 bytes
  error(10);
  for (int i = 1; i <= 7; ++i) line("after 0" + std::to_string(i));  // 63 bytes
  line("fills the ring");  // reaches 64: ends the dump, dropped
  line("collecting again");
  const std::string dump = start(1, "UNLIMITED", 10, 0) + "ERR 10\n" + here(1, "UNLIMITED", 10) +
                           "after 01\nafter 02\nafter 03\nafter 04\nafter 05\nafter 06\nafter "
                           "07\n" +
                           end(1, "UNLIMITED", 10);
  EXPECT_EQ(body(), dump);
  EXPECT_EQ(finish(), dump);  // no dump open any more: the ring is not written
}

TEST_F(TraceErrorModeTest, EachCodeIsDumpedAtMostMaxOccurrencesTimes) {
  apply(errorSettings({10}, 4096, 1));
  error(10);
  line("after");
  error(10);  // the count has reached 1: no new dump
  line("after again");
  EXPECT_EQ(finish(), start(1, "1", 10, 0) + "ERR 10\n" + here(1, "1", 10) +
                          "after\nERR 10\nafter again\n" + end(1, "1", 10) +
                          "\n<--- COUNT REACHED LIMIT (1), STOPPED TRACING ERROR CODE 10 --->");
}

TEST_F(TraceErrorModeTest, AnotherListedErrorEndsTheOpenDumpAndStartsItsOwn) {
  apply(errorSettings({10, 20}, 4096, -1));
  error(10);
  line("after 10");
  error(20);
  line("after 20");
  EXPECT_EQ(finish(),
            start(1, "UNLIMITED", 10, 0) + "ERR 10\n" + here(1, "UNLIMITED", 10) +
                "after 10\nERR 20\n" +
                "\n<--- END OF ERROR 1/UNLIMITED (Error Code: 10) DUE TO ANOTHER ERROR OCCURRED "
                "--->\n\n<--- SKIPPED 0 LINE --->\n" +
                here(1, "UNLIMITED", 20) + "after 20\n" + end(1, "UNLIMITED", 20));
}

TEST_F(TraceErrorModeTest, TheSameCodeAgainCountsOnWithinTheDump) {
  apply(errorSettings({10}, 4096, 3));
  error(10);
  line("x");
  error(10);
  line("y");
  EXPECT_EQ(finish(), start(1, "3", 10, 0) + "ERR 10\n" + here(1, "3", 10) + "x\nERR 10\n" +
                          "\n<--- END OF ERROR 1/3 (Error Code: 10) DUE TO ANOTHER ERROR "
                          "OCCURRED --->\n\n<--- SKIPPED 0 LINE --->\n" +
                          here(2, "3", 10) + "y\n" + end(2, "3", 10));
}

TEST_F(TraceErrorModeTest, UnlistedCodesAndLevelWordZeroStartNoDump) {
  apply(errorSettings({10}, 4096, -1));
  error(11);
  line("after 11");
  EXPECT_EQ(lastErrorRecord().flag, 0);  // cleared in every case
  EXPECT_EQ(finish(), "");
}

TEST_F(TraceErrorModeTest, SwitchingErrorModeOffWritesNothingOfTheRing) {
  apply(errorSettings({10}, 4096, -1));
  line("kept in the ring");
  TraceSettings off = settingsWith(SQL_DEBUG);
  off.flush = true;
  apply(off);
  EXPECT_FALSE(fixture_->writer->isErrorMode());
  EXPECT_EQ(fixture_->writer->getBufferSize(), 4096u);
  line("written");
  EXPECT_EQ(finish().find("kept in the ring"), std::string::npos);
  EXPECT_NE(readFile(name()).find("written\n"), std::string::npos);
}

TEST_F(TraceErrorModeTest, FlushTraceWritesNothingInErrorMode) {
  apply(errorSettings({10}, 4096, -1));
  line("in the ring");
  fixture_->writer->flushTrace();
  EXPECT_EQ(body(), "");
}

TEST_F(TraceErrorModeTest, WithoutARingADumpWritesOnlyItsMarkers) {
  apply(errorSettings({10}, 1, -1));  // half of 1 is 0: no buffer
  EXPECT_EQ(fixture_->writer->getBufferSize(), 0u);
  error(10);
  line("after");
  EXPECT_EQ(finish(),
            start(1, "UNLIMITED", 10, 0) + here(1, "UNLIMITED", 10) + end(1, "UNLIMITED", 10));
}

TEST_F(TraceErrorModeTest, ARingSmallerThanAPieceKeepsThePiecesEnd) {
  apply(errorSettings({10}, 100, -1));  // a ring of 50 bytes
  const std::string longLine = std::string(150, 'a') + std::string(49, 'z');
  line(longLine);  // one piece of 200 bytes
  setLastError(10);
  line("after");
  // The ring holds the last 50 bytes, one partial line: left out whole.
  EXPECT_EQ(finish(), start(1, "UNLIMITED", 10, 0) + here(1, "UNLIMITED", 10) + "after\n" +
                          end(1, "UNLIMITED", 10));
}

TEST_F(TraceErrorModeTest, TheBufferSizeOptionIsHalvedForTheRing) {
  apply(errorSettings({10}, 102400, -1));
  EXPECT_EQ(fixture_->writer->getBufferSize(), 51200u);
  EXPECT_NE(readFile(name()).find("Buffer Size = 51200): 10\n"), std::string::npos);
}

}  // namespace
}  // namespace ORVEX
