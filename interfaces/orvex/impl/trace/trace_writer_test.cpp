#include "interfaces/orvex/impl/trace/trace_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "basisclient/execution/context.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_flags.h"

namespace ORVEX {
namespace {

using testing::expectedHeader;
using testing::fileExists;
using testing::fileMode;
using testing::maskHeader;
using testing::readFile;
using testing::settingsWith;
using testing::TraceFixture;

constexpr TraceLevelWord kWriterSqlDebug = traceLevelBits(TRACE_SHIFT_SQL, 15);

std::string pid() { return std::to_string(getpid()); }

// The banner of `settings` with `sizeLimit`, as a fresh writer composes it
// (the file it would write cannot be created).
std::string bannerOf(const TraceSettings& settings, std::uint64_t sizeLimit = 0) {
  TraceFixture f;
  f.writer->setFileName("/nonexistent-directory/none.prt");
  f.writer->setFileSizeLimit(sizeLimit);
  f.writer->applySettings(settings);
  char banner[TraceWriter::BANNER_SIZE];
  f.writer->formatSettingsBanner(banner, sizeof banner);
  return banner;
}

using TraceWriterTest = testing::TraceFileTest;

// ---- Header, banner, thread markers ----

TEST_F(TraceWriterTest, FileStartsWithHeaderAndBannerOfTheExample) {
  TraceFixture f;
  TraceSettings s;
  s.levelWord = traceLevelBits(TRACE_SHIFT_SQL, 15) | traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 4) |
                traceLevelBits(TRACE_SHIFT_PACKET, 15);
  s.packetLimit = -1;
  s.flush = true;
  f.writer->setFileSizeLimit(8192);
  start(f, dir_.file("trace.prt"), s);
  f.line("first line");

  EXPECT_EQ(maskHeader(readFile(dir_.file("trace.prt"))),
            expectedHeader() +
                "\n---\nEnabled Traces:\n\nSQL Trace: Level DEBUG\nDistribution Trace: Level "
                "INFO\nPacket Trace: No Size Limit\nFlush Trace\nTrace File Size Limit: 8192 "
                "bytes\n\n---\nfirst line\n");
}

TEST_F(TraceWriterTest, HeaderNamesThisExecutable) {
  TraceFixture f;
  start(f, dir_.file("trace.prt"), settingsWith(kWriterSqlDebug));
  const std::string text = readFile(dir_.file("trace.prt"));
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_NE(text.find(std::string("\nAPPLICATION: ") + exe + "\n"), std::string::npos) << text;
  const std::size_t at = text.find("\nBUILD AT: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(testing::isTimeStamp(text.substr(at + 11, 19))) << text.substr(at + 11, 19);
  EXPECT_EQ(text[at + 30], '\n');
}

TEST_F(TraceWriterTest, BannersOfSettings) {
  const auto with = [](auto change) {
    TraceSettings s;
    change(s);
    return s;
  };
  const struct {
    const char* name;
    TraceSettings settings;
    std::uint64_t sizeLimit;
    const char* banner;
  } cases[] = {
      {"nothing", TraceSettings(), 0, "\n---\n"},
      {"all categories", with([](TraceSettings& s) {
         s.levelWord = 0xFFFFFFFFu;
         s.packetLimit = 1000;
       }),
       0,
       "\n---\nEnabled Traces:\n\nDebug Trace: Level DEBUG\nSQL Trace: Level DEBUG\n"
       "Distribution Trace: Level DEBUG\nPacket Trace: 1000 bytes\nAPI Trace\nCSE Trace\n\n---\n"},
      {"levels without names", with([](TraceSettings& s) {
         s.levelWord = traceLevelBits(TRACE_SHIFT_DEBUG, 7) | traceLevelBits(TRACE_SHIFT_SQL, 1) |
                       traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 3);
       }),
       0,
       "\n---\nEnabled Traces:\n\nDebug Trace: Level NONE\nSQL Trace: Level FATAL\n"
       "Distribution Trace: Level WARNING\n\n---\n"},
      {"method and application levels are not listed", with([](TraceSettings& s) {
         s.levelWord =
             traceLevelBits(TRACE_SHIFT_METHOD, 15) | traceLevelBits(TRACE_SHIFT_APPLICATION, 15);
       }),
       0, "\n---\nEnabled Traces:\n\n\n---\n"},
      {"stop after one", with([](TraceSettings& s) {
         s.stopOnError = true;
         s.stopCode = 100;
         s.stopCount = 1;
       }),
       0, "\n---\nEnabled Traces:\n\nStop On Error Code (After 1 Occurence): 100\n\n---\n"},
      {"stop after three", with([](TraceSettings& s) {
         s.stopOnError = true;
         s.stopCode = -10760;
         s.stopCount = 3;
       }),
       0, "\n---\nEnabled Traces:\n\nStop On Error Code (After 3 Occurences): -10760\n\n---\n"},
      {"error mode", with([](TraceSettings& s) {
         s.errorMode = true;
         s.errorCodes[0] = 20;
         s.errorCodes[1] = 10;
         s.errorCodes[2] = 20;
         s.errorCodeCount = 3;
         s.errorBufferSize = 102400;
         s.maxOccurrences = -1;
       }),
       0,
       "\n---\nEnabled Traces:\n\nTrace Only On Error Codes (Unlimited Occurences, Buffer Size = "
       "51200): 10,20\n\n---\n"},
      {"error mode, one dump", with([](TraceSettings& s) {
         s.errorMode = true;
         s.errorCodes[0] = 7;
         s.errorCodeCount = 1;
         s.errorBufferSize = 4097;
         s.maxOccurrences = 1;
       }),
       0,
       "\n---\nEnabled Traces:\n\nTrace Only On Error Codes (Max 1 Occurence, Buffer Size = "
       "2048): 7\n\n---\n"},
      {"flush and size", with([](TraceSettings& s) { s.flush = true; }), 65536,
       "\n---\nEnabled Traces:\n\nFlush Trace\nTrace File Size Limit: 65536 bytes\n\n---\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bannerOf(c.settings, c.sizeLimit), c.banner) << c.name;
  }
}

TEST_F(TraceWriterTest, ThreadMarkersAtEachChangeOfWriter) {
  TraceFixture f;
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = true;
  start(f, dir_.file("trace.prt"), s);

  // Two threads take turns: A, A, B, A, B, B.
  const char* order = "AABABB";
  std::mutex m;
  std::condition_variable turn;
  std::size_t next = 0;
  std::uint32_t ids[2] = {};
  const auto run = [&](char self, int index) {
    ids[index] = Execution::getCurrentThreadId();
    for (std::size_t round = 0; order[round] != '\0'; ++round) {
      if (order[round] != self) continue;
      std::unique_lock<std::mutex> lock(m);
      turn.wait(lock, [&] { return next == round; });
      f.line(std::string(1, self) + std::to_string(round));
      ++next;
      turn.notify_all();
    }
  };
  Basis::testing::runBounded([&] {
    std::thread a(run, 'A', 0);
    std::thread b(run, 'B', 1);
    a.join();
    b.join();
  });

  const auto marker = [](std::uint32_t id) {
    char text[64];
    std::snprintf(text, sizeof text, "\n--- THREAD %X ---\n", id);
    return std::string(text);
  };
  const std::string text = readFile(dir_.file("trace.prt"));
  const std::string body = text.substr(text.find("\n---\n", text.find("Enabled")) + 5);
  EXPECT_EQ(body, "A0\nA1\n" + marker(ids[1]) + "B2\n" + marker(ids[0]) + "A3\n" + marker(ids[1]) +
                      "B4\nB5\n");
}

// ---- File names ----

TEST_F(TraceWriterTest, OnlyTheFirstPercentPBecomesTheProcessId) {
  TraceFixture f;
  start(f, dir_.file("t-%p-%p.prt"), settingsWith(kWriterSqlDebug));
  EXPECT_TRUE(fileExists(dir_.file("t-" + pid() + "-%p.prt")));
  EXPECT_EQ(std::string(f.writer->getFileName().c_str()), dir_.file("t-" + pid() + "-%p.prt"));
}

TEST_F(TraceWriterTest, SettingsNameAndItsFallback) {
  {
    TraceFixture f;
    f.writer->setSettingsFileName(dir_.file("settings-%p.prt").c_str());
    f.runtime.apply(*f.writer, settingsWith(kWriterSqlDebug));
    EXPECT_TRUE(fileExists(dir_.file("settings-" + pid() + ".prt")));
  }
  {
    // No name from the settings: "ORVEX-%p.txt" in the working directory.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    {
      TraceFixture f;
      f.writer->setSettingsFileName("");
      f.runtime.apply(*f.writer, settingsWith(kWriterSqlDebug));
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(fileExists(dir_.file("ORVEX-" + pid() + ".txt")));
  }
}

// A new name from the settings replaces the one the application set and
// opens its file at once; the same name again changes nothing.
TEST_F(TraceWriterTest, ANewSettingsNameOverridesTheConfiguredOne) {
  TraceFixture f;
  TraceSettings flush = settingsWith(kWriterSqlDebug);
  flush.flush = true;
  f.writer->setSettingsFileName(dir_.file("first.prt").c_str());
  start(f, dir_.file("configured.prt"), flush);
  f.line("one");
  f.writer->setSettingsFileName(dir_.file("first.prt").c_str());
  EXPECT_EQ(std::string(f.writer->getFileName().c_str()), dir_.file("configured.prt"));
  f.writer->setSettingsFileName(dir_.file("second.prt").c_str());
  EXPECT_EQ(std::string(f.writer->getFileName().c_str()), dir_.file("second.prt"));
  EXPECT_TRUE(f.writer->isFileOpen());
  f.line("two");
  EXPECT_NE(readFile(dir_.file("configured.prt")).find("one\n"), std::string::npos);
  EXPECT_NE(readFile(dir_.file("second.prt")).find("two\n"), std::string::npos);
  EXPECT_FALSE(fileExists(dir_.file("first.prt")));
  // The application's name clears back to the settings' name.
  f.writer->setFileName(nullptr);
  EXPECT_EQ(std::string(f.writer->getFileName().c_str()), dir_.file("second.prt"));
}

// The writer never asks for the runtime's lock: with another thread holding
// it throughout, naming, opening, writing, closing and applying settings
// all complete.
TEST_F(TraceWriterTest, TheWriterNeverWaitsForTheRuntimesLock) {
  TraceFixture f;
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    f.runtime.lock();
    held.set_value();
    release.get_future().wait();
    f.runtime.unlock();
  });
  held.get_future().wait();
  Basis::testing::runBounded(
      [&] {
        f.writer->setSettingsFileName(dir_.file("free-%p.prt").c_str());
        f.runtime.apply(*f.writer, settingsWith(kWriterSqlDebug));
        f.line("one");
        f.writer->closeFile(false);
        f.line("two");  // opens again
        f.writer->setFileName(dir_.file("other.prt").c_str());
        f.writer->setFileName(nullptr);
        EXPECT_EQ(std::string(f.writer->getFileName().c_str()),
                  dir_.file("free-" + pid() + ".prt"));
        f.writer->flushTrace();
      },
      std::chrono::seconds(60));
  release.set_value();
  holder.join();
  EXPECT_NE(readFile(dir_.file("free-" + pid() + ".prt")).find("two\n"), std::string::npos);
}

// The runtime holds its lock while it gives the writer a name and settings;
// a writer that waited for the runtime's lock under its own mutex would
// deadlock against it.
TEST_F(TraceWriterTest, RuntimeLockAndWriterMutexNeverWaitForEachOther) {
  TraceFixture f;
  f.writer->setSettingsFileName(dir_.file("order.prt").c_str());
  f.runtime.apply(*f.writer, settingsWith(kWriterSqlDebug));
  Basis::testing::runBounded(
      [&] {
        std::thread runtimeSide([&] {
          for (int i = 0; i < 300; ++i) {
            f.runtime.lock();
            f.writer->setSettingsFileName(
                dir_.file(i % 2 == 0 ? "order.prt" : "again.prt").c_str());
            f.writer->applySettings(settingsWith(kWriterSqlDebug));
            f.runtime.unlock();
          }
        });
        std::thread traceSide([&] {
          for (int i = 0; i < 300; ++i) {
            f.writer->closeFile(false);
            f.line("line " + std::to_string(i));
            f.writer->flushTrace();
          }
        });
        runtimeSide.join();
        traceSide.join();
      },
      std::chrono::seconds(60));
}

// ---- Creation, permissions, links ----

TEST_F(TraceWriterTest, FilesAreCreatedOwnerOnlyWhateverTheUmask) {
  const mode_t previous = umask(0);
  {
    TraceFixture f;
    start(f, dir_.file("mode.prt"), settingsWith(kWriterSqlDebug));
  }
  umask(previous);
  EXPECT_EQ(fileMode(dir_.file("mode.prt")), 0600u);
}

TEST_F(TraceWriterTest, ASymbolicLinkAtTheTracePathIsNeverFollowed) {
  const std::string victim = dir_.file("victim");
  { std::ofstream(victim) << "precious\n"; }
  ASSERT_EQ(symlink(victim.c_str(), dir_.file("link.prt").c_str()), 0);
  {
    TraceFixture f;
    start(f, dir_.file("link.prt"), settingsWith(kWriterSqlDebug));
    f.line("secret trace");
  }
  EXPECT_EQ(readFile(victim), "precious\n");
  struct stat info;
  ASSERT_EQ(lstat(dir_.file("link.prt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(readFile(dir_.file("link.prt")).find("secret trace"), std::string::npos);
}

TEST_F(TraceWriterTest, AFileThatCannotBeCreatedDropsTheTraceAndIsTriedAgain) {
  TraceFixture f;
  const std::string sub = dir_.file("later");
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = true;
  start(f, sub + "/trace.prt", s);
  f.line("lost");
  EXPECT_FALSE(f.writer->isFileOpen());
  std::filesystem::create_directory(sub);
  f.line("kept");
  EXPECT_TRUE(f.writer->isFileOpen());
  const std::string text = readFile(sub + "/trace.prt");
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find("kept\n"), std::string::npos);
}

// ---- Buffering and flush mode ----

TEST_F(TraceWriterTest, BufferedLinesReachTheFileInBlocksAndOnFlush) {
  TraceFixture f;
  start(f, dir_.file("buffered.prt"), settingsWith(kWriterSqlDebug));
  const std::uint64_t afterBanner = f.writer->getFileSize();
  const std::string line(99, 'x');  // 100 bytes with the line end
  for (int i = 0; i < 40; ++i) f.line(line);
  EXPECT_EQ(f.writer->getFileSize(), afterBanner);  // 4000 bytes wait in the buffer
  for (int i = 0; i < 1; ++i) f.line(line);
  EXPECT_EQ(f.writer->getFileSize(), afterBanner + 4096);  // one whole block
  f.writer->flushTrace();
  EXPECT_EQ(f.writer->getFileSize(), afterBanner + 4100);
  EXPECT_EQ(readFile(dir_.file("buffered.prt")).size(), afterBanner + 4100);
}

TEST_F(TraceWriterTest, LongLinesReachTheWriterIn256BytePieces) {
  TraceFixture f;
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = true;
  start(f, dir_.file("pieces.prt"), s);
  const std::uint64_t afterBanner = f.writer->getFileSize();
  zqtc::ostream& out = f.stream();
  const std::string text(600, 'y');
  out.write(text.data(), static_cast<zqtc::streamsize>(text.size()));
  EXPECT_EQ(f.writer->getFileSize(), afterBanner + 512);  // two full areas
  out.flush();
  EXPECT_EQ(f.writer->getFileSize(), afterBanner + 600);
}

TEST_F(TraceWriterTest, WithTheLevelWordZeroNoBannerIsWritten) {
  TraceFixture f;
  start(f, dir_.file("quiet.prt"), TraceSettings());
  EXPECT_FALSE(fileExists(dir_.file("quiet.prt")));
  TraceSettings s;
  s.flush = true;
  f.runtime.apply(*f.writer, s);
  EXPECT_FALSE(fileExists(dir_.file("quiet.prt")));
}

TEST_F(TraceWriterTest, LevelWordZeroClosesTheFileAfterWritingWhatIsPending) {
  TraceFixture f;
  start(f, dir_.file("off.prt"), settingsWith(kWriterSqlDebug));
  f.line("pending");
  TraceSettings live = settingsWith(kWriterSqlDebug);
  applyTraceFlags("", live, *f.writer);
  EXPECT_FALSE(f.writer->isFileOpen());
  EXPECT_NE(readFile(dir_.file("off.prt")).find("pending\n"), std::string::npos);
}

// The runtime resets the writer before it applies the trace options of a
// property map: the settings start again, the lines traced so far stay.
TEST_F(TraceWriterTest, ResetKeepsTheBufferedLinesAndTheFile) {
  TraceFixture f;
  f.writer->setFileSizeLimit(65536);
  start(f, dir_.file("reset.prt"), settingsWith(kWriterSqlDebug));
  f.line("before reset");
  f.writer->reset();
  EXPECT_TRUE(f.writer->isFileOpen());
  EXPECT_EQ(std::string(f.writer->getFileName().c_str()), dir_.file("reset.prt"));
  char banner[TraceWriter::BANNER_SIZE];
  f.writer->formatSettingsBanner(banner, sizeof banner);
  EXPECT_STREQ(banner, "\n---\n");  // no size limit, nothing on
  f.runtime.apply(*f.writer, settingsWith(kWriterSqlDebug));
  f.line("after reset");
  f.writer->flushTrace();
  EXPECT_EQ(testing::bodyOf(readFile(dir_.file("reset.prt"))),
            "before reset\n\n---\nEnabled Traces:\n\nSQL Trace: Level DEBUG\n\n---\n"
            "after reset\n");
}

// ---- Size limit and the archive ----

TEST_F(TraceWriterTest, SizeLimitRestartsTheFileAndKeepsOneArchive) {
  TraceFixture f;
  f.writer->setFileSizeLimit(8192);
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = true;
  start(f, dir_.file("wrap.prt"), s);
  const std::string line(99, 'w');
  std::uint64_t written = 0;
  int lines = 0;
  while (f.writer->getWrapCount() < 3) {
    f.line(std::to_string(lines++) + line);
    ASSERT_LT(++written, 10000u);
  }
  const std::string current = readFile(dir_.file("wrap.prt"));
  const std::string archive = readFile(dir_.file("wrap.prt.archive"));
  // Both files start with header and banner; the new one also says how
  // often the file was restarted.
  const std::string banner =
      "\n---\nEnabled Traces:\n\nSQL Trace: Level DEBUG\nFlush Trace\nTrace File Size Limit: "
      "8192 bytes\n\n---\n";
  const std::string newest = expectedHeader() + banner + "\nWarning: Trace wrapped 3 times.\n";
  const std::string previous = expectedHeader() + banner + "\nWarning: Trace wrapped 2 times.\n";
  EXPECT_EQ(maskHeader(current).substr(0, newest.size()), newest);
  EXPECT_EQ(maskHeader(archive).substr(0, previous.size()), previous);
  EXPECT_LE(current.size(), 8192u);
  EXPECT_LE(archive.size(), 8192u);
  EXPECT_GT(archive.size(), 8192u - 110);
  // Nothing of the newest lines is lost: the last line is in the file.
  EXPECT_NE(current.find(std::to_string(lines - 1) + line + "\n"), std::string::npos);
  EXPECT_EQ(fileMode(dir_.file("wrap.prt.archive")), 0600u);
}

TEST_F(TraceWriterTest, BufferedWritingRestartsOnBlocksWithTheWarningAfterTheHeader) {
  TraceFixture f;
  f.writer->setFileSizeLimit(8192);
  start(f, dir_.file("blocks.prt"), settingsWith(kWriterSqlDebug));
  const std::string line(49, 'b');
  for (int i = 0; i < 400; ++i) f.line(line);
  ASSERT_GE(f.writer->getWrapCount(), 1u);
  const std::string current = readFile(dir_.file("blocks.prt"));
  const std::string banner =
      "\n---\nEnabled Traces:\n\nSQL Trace: Level DEBUG\nTrace File Size Limit: 8192 "
      "bytes\n\n---\n";
  const std::string start = expectedHeader() + banner + "\nWarning: Trace wrapped " +
                            std::to_string(f.writer->getWrapCount()) + " times.\n";
  EXPECT_EQ(maskHeader(current).substr(0, start.size()), start);
  // After the warning the block follows intact: the end of the line that
  // the previous block cut, then whole lines.
  const std::string rest = current.substr(current.find(" times.\n") + 8);
  const std::size_t firstEnd = rest.find('\n');
  ASSERT_LT(firstEnd, 50u);
  EXPECT_EQ(rest.substr(0, firstEnd), std::string(firstEnd, 'b'));
  for (std::size_t at = firstEnd + 1; at < rest.size(); at += 50) {
    const std::string piece = rest.substr(at, 50);  // the last may be cut by its block
    ASSERT_EQ(piece, (line + "\n").substr(0, piece.size())) << at;
  }
}

TEST_F(TraceWriterTest, APieceLargerThanTheRoomIsWrittenWholeIntoTheNewFile) {
  TraceFixture f;
  f.writer->setFileSizeLimit(100);  // smaller than header and banner
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = true;
  start(f, dir_.file("tiny.prt"), s);
  f.line("one");
  f.line("two");
  EXPECT_NE(readFile(dir_.file("tiny.prt")).find("two\n"), std::string::npos);
  EXPECT_NE(readFile(dir_.file("tiny.prt.archive")).find("one\n"), std::string::npos);
}

TEST_F(TraceWriterTest, ALowerLimitClosesALargerFileAndTheNextWriteArchivesIt) {
  TraceFixture f;
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = true;
  start(f, dir_.file("lower.prt"), s);
  for (int i = 0; i < 100; ++i) f.line(std::string(99, 'l'));
  f.writer->setFileSizeLimit(8192);
  EXPECT_FALSE(f.writer->isFileOpen());
  f.line("fresh");
  EXPECT_GT(readFile(dir_.file("lower.prt.archive")).size(), 9000u);
  EXPECT_NE(readFile(dir_.file("lower.prt")).find("fresh"), std::string::npos);
  EXPECT_EQ(f.writer->getWrapCount(), 0u);
}

TEST_F(TraceWriterTest, ANewNameResetsTheWrapCountAndArchivesTheFileOfTheNewName) {
  const std::string oldName = dir_.file("old.prt");
  const std::string newName = dir_.file("new.prt");
  { std::ofstream(newName) << "previous run\n"; }
  TraceFixture f;
  f.writer->setFileSizeLimit(8192);
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = true;
  start(f, oldName, s);
  while (f.writer->getWrapCount() < 1) f.line(std::string(99, 'o'));
  f.writer->setFileName(newName.c_str());
  EXPECT_EQ(f.writer->getWrapCount(), 0u);
  EXPECT_EQ(readFile(newName + ".archive"), "previous run\n");
  EXPECT_TRUE(fileExists(oldName + ".archive"));  // from the restart before
  f.line("in the new file");
  EXPECT_NE(readFile(newName).find("in the new file"), std::string::npos);
  EXPECT_EQ(readFile(newName).find("Warning: Trace wrapped"), std::string::npos);
}

// ---- Environment-driven tracing ----

TEST_F(TraceWriterTest, EnvironmentTracingWritesNothingWhenTheFileExists) {
  const std::string name = dir_.file("shared.prt");
  { std::ofstream(name) << "first process\n"; }
  TraceFixture f;
  f.runtime.tracedThroughEnvironment = true;
  f.writer->setSettingsFileName(name.c_str());
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = true;
  f.runtime.apply(*f.writer, s);
  f.line("second process");
  EXPECT_FALSE(f.writer->isFileOpen());
  EXPECT_EQ(readFile(name), "first process\n");
  EXPECT_FALSE(fileExists(name + ".archive"));

  // A close asks for opening again; the check then passes once the file
  // is gone.
  std::filesystem::remove(name);
  f.writer->closeFile(false);
  f.line("now");
  EXPECT_NE(readFile(name).find("now\n"), std::string::npos);
}

// ---- External trace writer ----

std::string g_external;
void collect(const char* text, std::uint64_t length) {
  g_external.append(text, static_cast<std::size_t>(length));
}

TEST_F(TraceWriterTest, ExternalWriterGetsHeaderAndBannerOnceAndAgainAfterReset) {
  g_external.clear();
  TraceFixture f;
  f.runtime.external.set(&collect, false);
  f.runtime.apply(*f.writer, settingsWith(kWriterSqlDebug));
  f.line("one");
  f.line("two");
  const std::string banner = "\n---\nEnabled Traces:\n\nSQL Trace: Level DEBUG\n\n---\n";
  EXPECT_EQ(maskHeader(g_external), expectedHeader() + banner + "one\ntwo\n");

  g_external.clear();
  f.writer->reset();
  f.runtime.apply(*f.writer, settingsWith(kWriterSqlDebug));
  f.line("three");
  EXPECT_EQ(maskHeader(g_external), expectedHeader() + banner + "three\n");

  // A settings change without reset: the banner alone.
  g_external.clear();
  f.runtime.apply(*f.writer, settingsWith(kWriterSqlDebug));
  EXPECT_EQ(g_external, banner);
  EXPECT_FALSE(f.writer->isFileOpen());
}

TEST_F(TraceWriterTest, ExternalWriterIsSwitchedOffByTheEnvironmentVariable) {
  g_external.clear();
  ExternalTraceWriter external;
  EXPECT_FALSE(external.set(&collect, true));
  EXPECT_EQ(g_external, "::EXTERNAL TRACE IS DISABLED");
  EXPECT_EQ(g_external.size(), 28u);
  external.write("x", 1);
  EXPECT_EQ(g_external.size(), 28u);
  EXPECT_TRUE(external.set(&collect, false));
  external.write("y", 1);
  EXPECT_EQ(g_external.size(), 29u);
}

// ---- Thread streams ----

TEST_F(TraceWriterTest, WithoutAStreamMapThereIsNoStream) {
  TraceFixture f;
  f.runtime.withStreams = false;
  EXPECT_EQ(f.writer->getStream(), nullptr);
  EXPECT_EQ(f.writer->getStream(kWriterSqlDebug), nullptr);
}

TEST_F(TraceWriterTest, EachThreadHasItsOwnStreamForTheRuntimesLife) {
  TraceFixture f;
  zqtc::ostream* mine = f.writer->getStream();
  EXPECT_EQ(f.writer->getThreadStream(false), mine);
  zqtc::ostream* other = nullptr;
  zqtc::ostream* otherWithoutCreate = mine;
  std::thread([&] {
    otherWithoutCreate = f.writer->getThreadStream(false);
    other = f.writer->getStream();
  }).join();
  EXPECT_EQ(otherWithoutCreate, nullptr);
  EXPECT_NE(other, nullptr);
  EXPECT_NE(other, mine);
}

// Several threads trace at once through their streams: every line reaches
// the file whole, none is lost, none mixes with another.
void traceConcurrently(bool flush, const std::string& name) {
  TraceFixture f;
  TraceSettings s = settingsWith(kWriterSqlDebug);
  s.flush = flush;
  f.writer->setFileName(name.c_str());
  f.runtime.apply(*f.writer, s);
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  Basis::testing::runBounded([&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&f, t] {
        for (int i = 0; i < kLines; ++i) {
          // Lines of different lengths up to one 256-byte area: each
          // reaches the writer as one piece.
          f.line("T" + std::to_string(t) + " line " + std::to_string(i) + " " +
                 std::string(static_cast<std::size_t>((i * 37 + t) % 230), 'a' + t));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  });
  f.writer->flushTrace();

  const std::string text = readFile(name);
  std::size_t at = text.find("\n---\n", text.find("Enabled Traces")) + 5;
  std::map<int, int> next;
  int lines = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || (line.rfind("--- THREAD ", 0) == 0 && line.size() > 15 &&
                         line.compare(line.size() - 4, 4, " ---") == 0)) {
      continue;
    }
    // "T<t> line <i> " and (i * 37 + t) % 230 letters 'a' + t.
    int t = -1;
    int i = -1;
    int used = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "T%d line %d %n", &t, &i, &used), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    ASSERT_EQ(i, next[t]) << "thread " << t;  // in order, none lost
    ++next[t];
    const std::string letters = line.substr(static_cast<std::size_t>(used));
    ASSERT_EQ(letters,
              std::string(static_cast<std::size_t>((i * 37 + t) % 230), static_cast<char>('a' + t)))
        << line;
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

TEST_F(TraceWriterTest, ConcurrentLinesStayWholeInFlushMode) {
  traceConcurrently(true, dir_.file("flush.prt"));
}

TEST_F(TraceWriterTest, ConcurrentLinesStayWholeWhenBuffered) {
  traceConcurrently(false, dir_.file("buffered.prt"));
}

}  // namespace
}  // namespace ORVEX
