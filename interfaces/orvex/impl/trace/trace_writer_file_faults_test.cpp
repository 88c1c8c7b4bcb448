// The trace writer against a failing file system, injected through the
// system call table: short and interrupted writes are completed, a full
// disk drops whole pieces only and the writer goes on once there is room
// again, and a file at the trace path is never written into in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"
#include "platform/testing/injected_file_faults.h"
#include "platform/testing/scoped_system_call.h"

namespace ORVEX {
namespace {

using platform::ScopedFileFaults;
using testing::bodyOf;
using testing::expectedHeader;
using testing::fileExists;
using testing::maskHeader;
using testing::readFile;
using testing::settingsWith;
using testing::SQL_DEBUG;
using testing::TraceFixture;
using failing_call = ScopedFileFaults::failing_call;

TraceSettings flushSettings() {
  TraceSettings s = settingsWith(SQL_DEBUG);
  s.flush = true;
  return s;
}

const std::string kFlushBanner =
    "\n---\nEnabled Traces:\n\nSQL Trace: Level DEBUG\nFlush Trace\n\n---\n";

// Line n of a run: its number and letters of a length that varies.
std::string lineText(int n) {
  return "line " + std::to_string(n) + " " +
         std::string(static_cast<std::size_t>(n * 37 % 90), static_cast<char>('a' + n % 26));
}

// The lines `numbers` as the file holds them.
std::string linesOf(const std::vector<int>& numbers) {
  std::string text;
  for (const int n : numbers) text += lineText(n) + "\n";
  return text;
}

class TraceWriterFileFaultsTest : public testing::TraceFileTest {
 protected:
  // Traces lines [from, to) into `f`.
  static void trace(TraceFixture& f, int from, int to) {
    for (int n = from; n < to; ++n) f.line(lineText(n));
  }
};

// A run of the writer that wraps its file (size limit) in flush or buffered
// mode: the file and its archive.
struct WrappedTrace {
  std::string file;
  std::string archive;
};

TEST_F(TraceWriterFileFaultsTest, ShortAndInterruptedWritesAreCompletedNotLost) {
  const auto run = [this](const std::string& name, bool flush, ScopedFileFaults* faults) {
    TraceFixture f;
    f.writer->setFileSizeLimit(6000);
    TraceSettings s = settingsWith(SQL_DEBUG);
    s.flush = flush;
    start(f, dir_.file(name), s);
    for (int n = 0; n < 300; ++n) {
      if (faults != nullptr && n % 7 == 0) faults->interrupt_writes(2);
      f.line(lineText(n));
    }
    f.writer->flushTrace();
    EXPECT_EQ(f.writer->getFileSize(), readFile(dir_.file(name)).size());
    return WrappedTrace{readFile(dir_.file(name)), readFile(dir_.file(name + ".archive"))};
  };
  for (const bool flush : {true, false}) {
    for (const std::size_t limit : {std::size_t{1}, std::size_t{13}, std::size_t{1000}}) {
      SCOPED_TRACE(::testing::Message() << (flush ? "flush" : "buffered") << ", writes of at most "
                                        << limit << " bytes");
      const std::string tag = std::to_string(flush) + "-" + std::to_string(limit);
      const WrappedTrace reference = run("reference-" + tag, flush, nullptr);
      WrappedTrace faulty;
      {
        ScopedFileFaults faults;
        faults.limit_writes(limit);
        faulty = run("faulty-" + tag, flush, &faults);
      }
      ASSERT_GT(reference.archive.size(), 0u);
      EXPECT_EQ(faulty.file, reference.file);
      EXPECT_EQ(faulty.archive, reference.archive);
    }
  }
}

TEST_F(TraceWriterFileFaultsTest, AFullDiskDropsWholePiecesAndTheWriterGoesOnWhenThereIsRoom) {
  // The length of the header, read from a file written without faults.
  std::size_t headerSize = 0;
  {
    TraceFixture probe;
    start(probe, dir_.file("probe.prt"), flushSettings());
    headerSize = readFile(dir_.file("probe.prt")).find(kFlushBanner);
    ASSERT_NE(headerSize, std::string::npos);
  }
  const std::size_t threeLines = linesOf({0, 1, 2}).size();
  const struct {
    const char* name;
    bool fullFromTheStart;  // else full after header, banner and three lines
    std::uint64_t space;
    std::vector<int> kept;  // the lines in the file in the end
  } cases[] = {
      {"full inside the header", true, 10, {10, 11, 12}},
      {"full inside the banner", true, headerSize + 10, {10, 11, 12}},
      {"full inside a line", false, threeLines + 5, {0, 1, 2, 10, 11, 12}},
      {"full at the end of a line", false, threeLines, {0, 1, 2, 10, 11, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = dir_.file(std::string(c.name) + ".prt");
    TraceFixture f;
    ScopedFileFaults faults;
    if (c.fullFromTheStart) faults.set_disk_space(c.space);
    start(f, name, flushSettings());
    if (!c.fullFromTheStart) faults.set_disk_space(c.space);
    trace(f, 0, 10);
    // Failures are dropped silently: the file stays open and counts only
    // what it holds.
    EXPECT_TRUE(f.writer->isFileOpen());
    EXPECT_EQ(f.writer->getFileSize(), readFile(name).size());
    faults.unlimited_disk();
    trace(f, 10, 13);
    const std::string text = readFile(name);
    EXPECT_EQ(maskHeader(text), expectedHeader() + kFlushBanner + linesOf(c.kept));
    EXPECT_EQ(f.writer->getFileSize(), text.size());
  }
}

TEST_F(TraceWriterFileFaultsTest, AFullDiskLosesOnlyTheBufferedBlockThatFailed) {
  TraceFixture f;
  ScopedFileFaults faults;
  const std::string name = dir_.file("buffered.prt");
  start(f, name, settingsWith(SQL_DEBUG));
  const std::uint64_t afterBanner = f.writer->getFileSize();
  faults.set_disk_space(1000);  // less than one block
  const std::string line(99, 'x');
  for (int i = 0; i < 41; ++i) f.line(line);  // one block of 4096 bytes fails
  EXPECT_EQ(f.writer->getFileSize(), afterBanner);
  faults.unlimited_disk();
  // The 4 bytes of the last line that did not fit the failed block wait in
  // the buffer; they and the next 41 lines reach the file.
  for (int i = 0; i < 41; ++i) f.line(line);
  f.writer->flushTrace();
  EXPECT_EQ(f.writer->getFileSize(), afterBanner + 4104);
  EXPECT_EQ(readFile(name).size(), afterBanner + 4104);
}

// ---- A file at the trace path ----

std::string g_planted;  // the file the planting rename links at its source

// Renames, then puts a hard link to g_planted where the file was: a file
// that appears at the trace path between the archiving and the creation.
int renameAndPlant(const char* from, const char* to) noexcept {
  const int rc = platform::system_calls().rename.system()(from, to);
  if (rc == 0) link(g_planted.c_str(), from);
  return rc;
}

TEST_F(TraceWriterFileFaultsTest, AFileAtTheTracePathIsNeverWrittenIntoInPlace) {
  const std::string name = dir_.file("trace.prt");
  const std::string victim = dir_.file("victim");
  const struct {
    const char* name;
    bool failedRename;  // else a file planted after the rename
  } cases[] = {{"the archiving rename fails", true}, {"a file appears after the rename", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::writeTestFile(victim, "precious\n");
    testing_support::writeTestFile(name, "previous run\n");
    std::remove((name + ".archive").c_str());
    TraceFixture f;
    {
      std::optional<ScopedFileFaults> faults;
      std::optional<platform::ScopedSystemCall<platform::system_call_table::rename_function>>
          planting;
      if (c.failedRename) {
        faults.emplace();
        faults->fail(failing_call::rename, EACCES);
      } else {
        g_planted = victim;
        std::remove(name.c_str());
        ASSERT_EQ(link(victim.c_str(), name.c_str()), 0);  // the victim at the trace path
        planting.emplace(platform::system_calls().rename, &renameAndPlant);
      }
      start(f, name, flushSettings());
      f.line("secret trace");
      // Dropped, as any file that cannot be created.
      EXPECT_FALSE(f.writer->isFileOpen());
    }
    EXPECT_EQ(readFile(victim), "precious\n");
    if (c.failedRename) {
      EXPECT_EQ(readFile(name), "previous run\n");
    }
    // Once the path is free again, the next write starts a new file.
    std::remove(name.c_str());
    f.line("next");
    EXPECT_TRUE(f.writer->isFileOpen());
    EXPECT_EQ(bodyOf(readFile(name)), "next\n");
    EXPECT_EQ(readFile(victim), "precious\n");
  }
}

}  // namespace
}  // namespace ORVEX
