#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/trace/testing/fake_trace_store.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/trace/trace_settings_control.h"
#include "interfaces/orvex/impl/trace/trace_settings_sources.h"
#include "interfaces/orvex/impl/trace/trace_shared_memory.h"
#include "interfaces/orvex/impl/trace/trace_store_records.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace ORVEX {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::TempDirectory;
using testing::TraceFixture;

const platform::calendar_time kTime = {2024, 1, 2, 2, 3, 4, 5, 0};  // Tuesday 2024-01-02 03:04:05

std::string prepared(const char* file) {
  return TraceEnvironment(file, "SQL", 42, kTime).fileName();
}

TEST(TraceEnvironmentTest, FileNamesGetTheStartTimeAndTheProcessId) {
  EXPECT_EQ(prepared("/var/log/trace.prt"), "/var/log/trace-20240102-030405.prt");
  EXPECT_EQ(prepared("trace"), "trace-20240102-030405");
  EXPECT_EQ(prepared("trace."), "trace-20240102-030405");
  EXPECT_EQ(prepared("a.b.c"), "a.b-20240102-030405.c");
  EXPECT_EQ(prepared("dir/.prt"), "dir/.prt");
  EXPECT_EQ(prepared("dir/"), "dir/");
  EXPECT_EQ(prepared("t-%p.log"), "t-42-20240102-030405.log");
  EXPECT_EQ(prepared("%p/%p.log"), "42/%p-20240102-030405.log");
  EXPECT_EQ(prepared(""), "");
  EXPECT_EQ(prepared(std::string(2000, 'n').c_str()).size(), 1023u);
  const platform::calendar_time early = {7, 1, 2, 2, 3, 4, 5, 0};  // zeros in front of the year
  EXPECT_STREQ(TraceEnvironment("t.prt", "", 42, early).fileName(), "t-00070102-030405.prt");
}

TEST(TraceEnvironmentTest, BothVariablesAreNeeded) {
  const TraceEnvironment fileOnly("trace.prt", nullptr, 42, kTime);
  EXPECT_FALSE(fileOnly.isActive());
  EXPECT_STREQ(fileOnly.fileName(), "");
  const TraceEnvironment optionsOnly(nullptr, "SQL", 42, kTime);
  EXPECT_FALSE(optionsOnly.isActive());
  EXPECT_EQ(optionsOnly.options().sql, 0);
  const TraceEnvironment both("trace.prt", "", 42, kTime);  // empty counts as set
  EXPECT_TRUE(both.isActive());
  const TraceEnvironment parsed("trace.prt", "sql=warning,SIZE=100,flush", 42, kTime);
  EXPECT_EQ(parsed.options().sql, 3);
  EXPECT_EQ(parsed.options().fileSize, 8192);
}

using testing::FakeStore;

const TraceEnvironment kNoEnvironment(nullptr, nullptr, 42, kTime);

// The name in a buffer of `size` bytes, by default the one the writer and
// the control read the name into.
std::string fileName(TraceSettingsSources& sources, std::int32_t* rc,
                     std::size_t size = TraceSettings::FILE_NAME_SIZE) {
  char buffer[TraceSettings::FILE_NAME_SIZE + 64];
  *rc = sources.getTraceFileName(buffer, size);
  return buffer;
}

TEST(TraceSettingsSourcesTest, TheEnvironmentsNameIsKeptWhole) {
  std::int32_t rc = -1;
  // Every prepared name fits, the longest (cut to 1023) included.
  for (const std::size_t length : {std::size_t{255}, std::size_t{600}, std::size_t{2000}}) {
    const TraceEnvironment environment(std::string(length, 'e').c_str(), "SQL", 42, kTime);
    TraceSettingsSources sources(environment, nullptr);
    EXPECT_EQ(fileName(sources, &rc), environment.fileName()) << length;
    EXPECT_EQ(rc, 0);
  }
  const std::string name(255 - 16, 'e');
  const TraceEnvironment fits(name.c_str(), "SQL", 42, kTime);
  TraceSettingsSources fitting(fits, nullptr);
  EXPECT_EQ(fileName(fitting, &rc), name + "-20240102-030405");
  // A caller's buffer too small for it gets an empty name, still result 0.
  EXPECT_EQ(fileName(fitting, &rc, 255), "");
  EXPECT_EQ(rc, 0);
}

TEST(TraceSettingsSourcesTest, TheEnvironmentGivesItsOptionsAsFlags) {
  const TraceEnvironment environment("t.prt", "sql=warning,SIZE=100,flush", 42, kTime);
  FakeStore store;
  store.records["WYD/ORVEX/TRACEFLAGS"] = "A";
  TraceSettingsSources sources(environment, &store);
  char flags[256];
  char error[64];
  EXPECT_EQ(sources.getTraceFlags(flags, sizeof flags, error, sizeof error), 0);
  EXPECT_STREQ(flags, "D3:a3:F:s8192");
  EXPECT_EQ(store.selects, 0);  // the store is not asked
}

TEST(TraceSettingsSourcesTest, AMissingFileNameRecordGetsTheDefault) {
  FakeStore store;
  TraceSettingsSources sources(kNoEnvironment, &store);
  std::int32_t rc = -1;
  EXPECT_EQ(fileName(sources, &rc), "orvextrace-%p.prt");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(store.records["WYD/ORVEX/TRACEFILENAME"], "orvextrace-%p.prt");
  store.records["WYD/ORVEX/TRACEFILENAME"] = "/srv/trace/mine.prt";
  EXPECT_EQ(fileName(sources, &rc), "/srv/trace/mine.prt");
  EXPECT_EQ(store.selects, 4);  // before every access
}

TEST(TraceSettingsSourcesTest, FileNameFailuresGiveAnEmptyNameAndKeepTheRecord) {
  FakeStore store;
  TraceSettingsSources sources(kNoEnvironment, &store);
  std::int32_t rc = 0;
  store.refusePut = true;
  EXPECT_EQ(fileName(sources, &rc), "");
  EXPECT_NE(rc, 0);
  // A record that exists but cannot be read now is not overwritten.
  store.refusePut = false;
  store.records["WYD/ORVEX/TRACEFILENAME"] = "kept.prt";
  store.readResult = 7;
  EXPECT_EQ(fileName(sources, &rc), "");
  EXPECT_NE(rc, 0);
  EXPECT_EQ(store.records["WYD/ORVEX/TRACEFILENAME"], "kept.prt");
  // A stored name longer than the caller's buffer or than the longest
  // name is refused, not cut; the longest is kept whole.
  store.readResult = TraceStoreRecords::FOUND;
  store.records["WYD/ORVEX/TRACEFILENAME"] = std::string(300, 'n');
  EXPECT_EQ(fileName(sources, &rc, 300), "");
  EXPECT_NE(rc, 0);
  EXPECT_EQ(fileName(sources, &rc), std::string(300, 'n'));
  EXPECT_EQ(rc, 0);
  store.records["WYD/ORVEX/TRACEFILENAME"] = std::string(1023, 'n');
  EXPECT_EQ(fileName(sources, &rc), std::string(1023, 'n'));
  EXPECT_EQ(rc, 0);
  store.records["WYD/ORVEX/TRACEFILENAME"] = std::string(1024, 'n');
  EXPECT_EQ(fileName(sources, &rc, TraceSettings::FILE_NAME_SIZE + 64), "");
  EXPECT_NE(rc, 0);
  // Without a store.
  TraceSettingsSources none(kNoEnvironment, nullptr);
  EXPECT_EQ(fileName(none, &rc), "");
  EXPECT_NE(rc, 0);
}

TEST(TraceSettingsSourcesTest, FlagsFromTheStoreAndItsErrorTexts) {
  FakeStore store;
  TraceSettingsSources sources(kNoEnvironment, &store);
  char flags[256];
  char error[64];
  const auto read = [&] { return sources.getTraceFlags(flags, sizeof flags, error, sizeof error); };

  store.records["WYD/ORVEX/TRACEFLAGS"] = "d:p";
  EXPECT_EQ(read(), 0);
  EXPECT_STREQ(flags, "d:p");

  store.records.clear();  // no record: no flags, not an error
  EXPECT_EQ(read(), 0);
  EXPECT_STREQ(flags, "");
  EXPECT_STREQ(error, "");

  store.readResult = 4;
  EXPECT_EQ(read(), 1);
  EXPECT_STREQ(flags, "");
  EXPECT_STREQ(error, "error getuser");

  store.readResult = TraceStoreRecords::FOUND;
  store.failProfile = true;
  EXPECT_EQ(read(), 1);
  const std::string raised =
      "profile path error: Cannot open shared memory file /home/u/.calder, rc=$sysrc$:$sysmsg$";
  EXPECT_EQ(std::string(error), raised.substr(0, sizeof error - 1));

  store.failProfile = false;
  store.failWithoutMessage = true;
  EXPECT_EQ(read(), 1);
  EXPECT_STREQ(error, "profile path error: Unknown error (no message)");
}

TEST(TraceSettingsSourcesTest, ProfileRecordsAreNamedByProfileAndRecord) {
  FakeStore store;
  char value[32];
  char error[8];
  EXPECT_EQ(putProfileRecord(store, "OTHER", "X", "1", error, sizeof error), PROFILE_RECORD_OK);
  EXPECT_EQ(store.records.count("WYD/OTHER/X"), 1u);
  EXPECT_EQ(getProfileRecord(store, nullptr, "X", value, sizeof value, error, sizeof error),
            PROFILE_RECORD_NOT_FOUND);
  EXPECT_STREQ(error, "error p");  // cut to the caller's buffer
  store.refusePut = true;
  EXPECT_EQ(putProfileRecord(store, nullptr, "X", "1", error, sizeof error), PROFILE_RECORD_FAILED);
  EXPECT_STREQ(error, "error p");
}

// ---- The settings in force and their application ----

// The runtime's trace part as the runtime will compose it: writer, sources,
// shared memory and control, with the runtime's role played by the test.
// It runs in its private directory: a trace opened under a default name
// (in the working directory) goes there and is removed with it.
class TraceControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    internal::resetTraceFileEnvironmentCheck();
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previousDirectory_); }

  void build(const TraceEnvironment& environment) {
    sources_.emplace(environment, &store_);
    fixture_.runtime.tracedThroughEnvironment = environment.isActive();
    control_.emplace(fixture_.runtime, *fixture_.writer, *sources_, shm_);
  }
  // Keeps the runtime double's level word and settings in step with the
  // control, as the runtime's getTraceFlags reads them.
  void sync() {
    fixture_.runtime.levelWord.store(control_->levelWord());
    fixture_.runtime.settings = control_->settings();
  }
  std::string shmPath() const { return dir_.file("ORVEX.shm"); }
  void setCounter(std::uint32_t value) {
    const int fd = open(shmPath().c_str(), O_WRONLY);
    const unsigned char bytes[4] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8), 0, 0};
    ASSERT_EQ(pwrite(fd, bytes, 4, 0), 4);
    close(fd);
  }
  void setSlot(const std::string& flags) {
    const int fd = open(shmPath().c_str(), O_WRONLY);
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    const unsigned char id[4] = {
        static_cast<unsigned char>(pid), static_cast<unsigned char>(pid >> 8),
        static_cast<unsigned char>(pid >> 16), static_cast<unsigned char>(pid >> 24)};
    char field[256] = {};
    std::memcpy(field, flags.data(), flags.size());
    ASSERT_EQ(pwrite(fd, id, 4, 256 + 264 * 2), 4);
    ASSERT_EQ(pwrite(fd, field, 256, 256 + 264 * 2 + 8), 256);
    close(fd);
  }

  TempDirectory dir_;
  std::filesystem::path previousDirectory_;
  FakeStore store_;
  TraceSharedMemory shm_;
  std::optional<TraceSettingsSources> sources_;
  TraceFixture fixture_;
  std::optional<TraceSettingsControl> control_;
};

TEST_F(TraceControlTest, TheEnvironmentSwitchesTheTraceOnAtStart) {
  const std::string file = dir_.file("env.prt");
  const TraceEnvironment environment(file.c_str(), "SQL,FLUSH", 42, kTime);
  build(environment);
  shm_.attachFile(shmPath().c_str());  // counter 0: no change to see
  EXPECT_TRUE(control_->start());
  sync();
  EXPECT_EQ(control_->levelWord(),
            traceLevelBits(TRACE_SHIFT_SQL, 15) | traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 15));
  EXPECT_TRUE(control_->settings().flush);
  fixture_.line("traced");
  const std::string text = readFile(environment.fileName());
  EXPECT_NE(text.find("SQL Trace: Level DEBUG\nDistribution Trace: Level DEBUG\nFlush Trace\n"),
            std::string::npos);
  EXPECT_NE(text.find("traced\n"), std::string::npos);
}

// A long name (over 255 characters) from the environment is the file the
// trace goes to.
TEST_F(TraceControlTest, TheTraceGoesToTheEnvironmentsLongName) {
  const std::string directory = dir_.file(std::string(200, 'd'));
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  const std::string file = directory + "/" + std::string(100, 'f') + ".prt";
  const TraceEnvironment environment(file.c_str(), "API,FLUSH", 42, kTime);
  ASSERT_GT(std::strlen(environment.fileName()), 300u);
  build(environment);
  EXPECT_TRUE(control_->start());
  sync();
  fixture_.line("long");
  EXPECT_EQ(std::string(fixture_.writer->getFileName().c_str()), environment.fileName());
  EXPECT_NE(readFile(environment.fileName()).find("long\n"), std::string::npos);
}

// The file the environment names is the only file the trace writes: the
// trace switched on at start opens no file of the writer's fallback name
// ("ORVEX-%p.txt") in the working directory first, with the shared memory
// attached or not, in flush mode or buffered.
struct EnvironmentTraceRun {
  const char* options;
  bool attached;
};

void PrintTo(const EnvironmentTraceRun& run, std::ostream* out) {
  *out << run.options << (run.attached ? ", shared memory attached" : "");
}

class TraceControlEnvironmentFileTest
    : public TraceControlTest,
      public ::testing::WithParamInterface<EnvironmentTraceRun> {};

TEST_P(TraceControlEnvironmentFileTest, TheEnvironmentsFileIsTheOnlyFileWritten) {
  const std::string folder = dir_.file("named");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string file = folder + "/trace.prt";
  const TraceEnvironment environment(file.c_str(), GetParam().options, 42, kTime);
  build(environment);
  if (GetParam().attached) shm_.attachFile(shmPath().c_str());
  EXPECT_TRUE(control_->start());
  sync();
  fixture_.line("traced");
  fixture_.writer->flushTrace();
  EXPECT_NE(readFile(environment.fileName()).find("traced\n"), std::string::npos);
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    written.push_back(entry.path().string());
  }
  EXPECT_EQ(written, std::vector<std::string>{environment.fileName()});
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "named" || name == "ORVEX.shm") << "also written: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EnvironmentTraces, TraceControlEnvironmentFileTest,
                         ::testing::Values(EnvironmentTraceRun{"SQL", false},
                                           EnvironmentTraceRun{"SQL", true},
                                           EnvironmentTraceRun{"SQL,FLUSH", false},
                                           EnvironmentTraceRun{"API,FLUSH", true}));

TEST_F(TraceControlTest, WithoutAttachedSharedMemoryTheEnvironmentStillApplies) {
  const std::string file = dir_.file("env.prt");
  const TraceEnvironment environment(file.c_str(), "API", 42, kTime);
  build(environment);
  EXPECT_TRUE(control_->start());
  EXPECT_EQ(control_->levelWord(), traceLevelBits(TRACE_SHIFT_API, 15));
  EXPECT_FALSE(control_->refresh());  // nothing attached: nothing changes
}

TEST_F(TraceControlTest, TheStoreAppliesOnlyAfterTheCounterChanges) {
  store_.records["WYD/ORVEX/TRACEFLAGS"] = "a";
  store_.records["WYD/ORVEX/TRACEFILENAME"] = dir_.file("store-%p.prt");
  build(kNoEnvironment);
  shm_.attachFile(shmPath().c_str());
  EXPECT_FALSE(control_->start());
  EXPECT_EQ(control_->levelWord(), 0u);
  EXPECT_FALSE(control_->refresh());

  setCounter(1);  // no slot for this process: the store
  EXPECT_TRUE(control_->refresh());
  sync();
  EXPECT_EQ(control_->levelWord(),
            traceLevelBits(TRACE_SHIFT_SQL, 15) | traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 15));
  EXPECT_FALSE(control_->refresh());  // seen
  EXPECT_TRUE(fileExists(dir_.file("store-" + std::to_string(getpid()) + ".prt")));
}

TEST_F(TraceControlTest, TheProcessSlotComesFirstUnlessItSaysR) {
  store_.records["WYD/ORVEX/TRACEFLAGS"] = "A";
  store_.records["WYD/ORVEX/TRACEFILENAME"] = dir_.file("slot.prt");
  build(kNoEnvironment);
  shm_.attachFile(shmPath().c_str());
  control_->start();
  setSlot("D4:F");
  setCounter(1);
  EXPECT_TRUE(control_->refresh());
  EXPECT_EQ(control_->levelWord(), traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 4));
  EXPECT_TRUE(control_->settings().flush);

  setSlot("R whatever");
  setCounter(2);
  EXPECT_TRUE(control_->refresh());
  EXPECT_EQ(control_->levelWord(), traceLevelBits(TRACE_SHIFT_API, 15));

  // The store's file name changed: it becomes the writer's name.
  store_.records["WYD/ORVEX/TRACEFILENAME"] = dir_.file("renamed.prt");
  setCounter(3);
  EXPECT_FALSE(control_->refresh());  // same level word
  EXPECT_EQ(std::string(fixture_.writer->getFileName().c_str()), dir_.file("renamed.prt"));

  // A store that cannot be read keeps the settings.
  store_.readResult = 9;
  setCounter(4);
  EXPECT_FALSE(control_->refresh());
  EXPECT_EQ(control_->levelWord(), traceLevelBits(TRACE_SHIFT_API, 15));
}

// The configuration program changes the slot and the counter again while
// the first change is applied: the second change is still seen.
TEST_F(TraceControlTest, AChangeDuringARefreshIsAppliedByTheNext) {
  store_.records["WYD/ORVEX/TRACEFILENAME"] = dir_.file("again.prt");
  build(kNoEnvironment);
  shm_.attachFile(shmPath().c_str());
  control_->start();
  setSlot("D4");
  setCounter(1);
  store_.onRead = [this] {  // after the slot was read, under the runtime's lock
    setSlot("D7");
    setCounter(2);
  };
  EXPECT_TRUE(control_->refresh());
  EXPECT_EQ(control_->levelWord(), traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 4));
  EXPECT_TRUE(shm_.hasChanged());
  EXPECT_TRUE(control_->refresh());
  EXPECT_EQ(control_->levelWord(), traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 7));
  EXPECT_FALSE(shm_.hasChanged());
}

// Threads that check at once apply one change of the counter once: one
// banner in the file, one of them sees the level word change.
TEST_F(TraceControlTest, OneChangeIsAppliedOnceByThreadsCheckingAtOnce) {
  store_.records["WYD/ORVEX/TRACEFLAGS"] = "a";
  store_.records["WYD/ORVEX/TRACEFILENAME"] = dir_.file("once.prt");
  build(kNoEnvironment);
  shm_.attachFile(shmPath().c_str());
  control_->start();
  setCounter(1);
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<int> changed{0};
  Basis::testing::runBounded([&] {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        if (control_->refresh()) changed.fetch_add(1);
      });
    }
    for (std::thread& t : threads) t.join();
  });
  EXPECT_EQ(changed.load(), 1);
  EXPECT_FALSE(shm_.hasChanged());
  const std::string text = readFile(dir_.file("once.prt"));
  std::size_t banners = 0;
  for (std::size_t at = 0; (at = text.find("Enabled Traces:", at)) != std::string::npos; ++at) {
    ++banners;
  }
  EXPECT_EQ(banners, 1u) << text;
}

TEST_F(TraceControlTest, AMissingFlagsRecordSwitchesEverythingOffAndClosesTheFile) {
  store_.records["WYD/ORVEX/TRACEFILENAME"] = dir_.file("off.prt");
  build(kNoEnvironment);
  shm_.attachFile(shmPath().c_str());
  control_->start();
  control_->applyFlags("d:F");
  sync();
  fixture_.line("on");
  EXPECT_TRUE(fixture_.writer->isFileOpen());
  setCounter(1);
  EXPECT_TRUE(control_->refresh());
  EXPECT_EQ(control_->levelWord(), 0u);
  EXPECT_FALSE(fixture_.writer->isFileOpen());
}

TEST_F(TraceControlTest, StopOnErrorCountsTheStopCode) {
  build(kNoEnvironment);
  control_->applyFlags("a:e100/3");
  EXPECT_FALSE(control_->countTraceStopError(100));
  EXPECT_FALSE(control_->countTraceStopError(200));
  EXPECT_FALSE(control_->countTraceStopError(100));
  EXPECT_TRUE(control_->countTraceStopError(100));
  control_->applyFlags("a:e100/0");  // the count starts again; 0 acts like 1
  EXPECT_TRUE(control_->countTraceStopError(100));
  control_->applyFlags("a");
  EXPECT_FALSE(control_->countTraceStopError(100));
}

// Runs while the writer hands the settings banner to the external trace
// writer, inside an apply of new flags.
std::function<void()> g_duringApply;
void callDuringApply(const char*, std::uint64_t) {
  if (g_duringApply) g_duringApply();
}

// An error counted while new flags are applied (here: when the writer
// hands its banner to the external trace writer) meets the old stop rule or
// the new one whole, never the new count beside the old tally.
TEST_F(TraceControlTest, ACountDuringAnApplySeesOneWholeStopRule) {
  build(kNoEnvironment);
  fixture_.runtime.external.set(&callDuringApply, false);
  control_->applyFlags("a:e100/1000");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(control_->countTraceStopError(100));
  bool counted = false;
  bool stopped = false;
  g_duringApply = [&] {
    counted = true;
    stopped = control_->countTraceStopError(100);  // the 6th of 1000, or the 1st of 6
  };
  control_->applyFlags("a:e100/6");
  g_duringApply = nullptr;
  ASSERT_TRUE(counted);
  EXPECT_FALSE(stopped);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(control_->countTraceStopError(100));
  EXPECT_TRUE(control_->countTraceStopError(100));
}

TEST_F(TraceControlTest, APacketItemKeepsItsLimitProcessWide) {
  build(kNoEnvironment);
  fixture_.writer->setFileName("/nonexistent-directory/p.prt");
  control_->applyFlags("p4096");
  EXPECT_EQ(getProcessPacketTraceLimit(), 4096);
  control_->applyFlags("p");
  EXPECT_EQ(getProcessPacketTraceLimit(), -1);
  control_->applyFlags("");
}

}  // namespace
}  // namespace ORVEX
