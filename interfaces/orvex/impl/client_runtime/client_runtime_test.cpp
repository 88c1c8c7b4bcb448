// The client runtime: its trace settings from each source (the trace
// shared memory, the environment, the secure store through its double, the
// application), applied once per change of the shared memory's counter and
// seen by every thread; the channel operations' error records; the client
// id and the user name.
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/runtime_getters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/trace/testing/fake_trace_store.h"
#include "interfaces/orvex/impl/trace/testing/trace_shared_memory_file.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/temporary_home.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

using testing::FakeStore;

constexpr platform::calendar_time kStartTime = {2024, 1, 2, 2, 3, 4, 5, 0};
const TraceEnvironment kQuietEnvironment(nullptr, nullptr, 42, kStartTime);

TraceLevelWord levels(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> parts) {
  TraceLevelWord word = 0;
  for (const auto& [shift, level] : parts) word |= traceLevelBits(shift, level);
  return word;
}

// A runtime on a shared-memory file and a store of the test's own.
class RuntimeTraceTest : public ::testing::Test {
 protected:
  RuntimeTraceTest() {
    store.records["WYD/ORVEX/TRACEFILENAME"] = dir.file("trace.prt");
    TraceSharedMemory creator;  // creates the file as a new one: counter 0
    creator.attachFile(shm().c_str());
  }
  std::string shm() const { return dir.file("ORVEX.shm"); }
  // Sets the change counter, as the configuration program does.
  void moveCounter(std::uint32_t value) { testing::writeWord(shm(), 0, value); }
  void ownSlot(const std::string& flags) {
    testing::writeSlot(shm(), 7, static_cast<std::uint32_t>(getpid()), flags);
  }
  ClientRuntimeSetup setup(const TraceEnvironment& environment = kQuietEnvironment) {
    ClientRuntimeSetup s;
    s.environment = &environment;
    s.store = &store;
    s.sharedMemoryFile = shmPath_.assign(shm()).c_str();
    s.externalWriterOff = &externalWriterOff;
    return s;
  }
  // The level word another thread sees through traceMethodEnter.
  static TraceLevelWord seenByAnotherThread(ClientRuntime& runtime) {
    TraceLevelWord seen = 0xFFFFFFFF;
    std::thread([&] {
      const TraceSettings* settings = runtime.traceMethodEnter();
      seen = settings == nullptr ? 0 : settings->levelWord;
    }).join();
    return seen;
  }

  testing_support::TemporaryDirectory dir;
  FakeStore store;
  bool externalWriterOff = false;

 private:
  std::string shmPath_;
};

TEST_F(RuntimeTraceTest, EachSourceIsAppliedWhenTheCounterMovesAndSeenByEveryThread) {
  const TraceEnvironment traced(dir.file("env.prt").c_str(), "DEBUG", 42, kStartTime);
  struct Case {
    const char* name;
    const TraceEnvironment* environment;
    const char* slot;         // this process's slot; null: none
    const char* storedFlags;  // the store's TRACEFLAGS; null: no record
    TraceLevelWord expected;
  };
  const Case cases[] = {
      {"shared memory", &kQuietEnvironment, "d3:p", "A",
       levels({{TRACE_SHIFT_METHOD, 15},
               {TRACE_SHIFT_DEBUG, 3},
               {TRACE_SHIFT_APPLICATION, 15},
               {TRACE_SHIFT_PACKET, 15}})},
      {"store behind R", &kQuietEnvironment, "R", "a",
       levels({{TRACE_SHIFT_SQL, 15}, {TRACE_SHIFT_DISTRIBUTION, 15}})},
      {"store without slot", &kQuietEnvironment, nullptr, "A", levels({{TRACE_SHIFT_API, 15}})},
      {"no store record", &kQuietEnvironment, nullptr, nullptr, 0},
      {"environment before store", &traced, "R", "A",
       [&] {
         TraceSettings s;
         parseTraceFlags(nullptr, s);
         char flags[4096];
         char error[64];
         TraceSettingsSources(traced, nullptr)
             .getTraceFlags(flags, sizeof flags, error, sizeof error);
         parseTraceFlags(flags, s);
         return s.levelWord;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.slot != nullptr) ownSlot(c.slot);
    store.records.erase("WYD/ORVEX/TRACEFLAGS");
    if (c.storedFlags != nullptr) store.records["WYD/ORVEX/TRACEFLAGS"] = c.storedFlags;
    moveCounter(1);
    {
      ClientRuntime runtime(setup(*c.environment));
      EXPECT_NE(c.expected, levels({{TRACE_SHIFT_CSE, 15}}));
      EXPECT_EQ(runtime.getTraceFlags(), c.expected);
      EXPECT_EQ(seenByAnotherThread(runtime), c.expected);
      // Applied once: sources that change without the counter change nothing.
      store.records["WYD/ORVEX/TRACEFLAGS"] = "C";
      ownSlot("C");
      runtime.refreshTraceSettings();
      EXPECT_EQ(runtime.getTraceFlags(), c.expected);
      // The next change of the counter applies them again.
      moveCounter(2);
      runtime.refreshTraceSettings();
      EXPECT_EQ(traceLevelOf(runtime.getTraceFlags(), TRACE_SHIFT_CSE), 15u);
      EXPECT_EQ(traceLevelOf(seenByAnotherThread(runtime), TRACE_SHIFT_CSE), 15u);
      runtime.switchTraceOff();
      EXPECT_EQ(runtime.getTraceFlags(), 0u);
      EXPECT_EQ(seenByAnotherThread(runtime), 0u);
    }
    testing::writeSlot(shm(), 7, 0, "");
    moveCounter(0);
  }
}

TEST_F(RuntimeTraceTest, WithoutAMovedCounterOnlyTheApplicationSetsTheTrace) {
  store.records["WYD/ORVEX/TRACEFLAGS"] = "A";
  ownSlot("a");
  ClientRuntime runtime(setup());
  EXPECT_EQ(runtime.getTraceFlags(), 0u);
  runtime.refreshTraceSettings();
  EXPECT_EQ(runtime.getTraceFlags(), 0u);

  ConnectProperties options(zqtc::allocator::get_default());
  options.setProperty("SQL", "1");
  options.setProperty("PACKET", "yes");
  options.setProperty("FLUSH", "TRUE");
  options.setProperty("API", "2");  // neither "1" nor yes nor true
  runtime.setTraceOptions(options);
  EXPECT_EQ(
      runtime.getTraceFlags(),
      levels({{TRACE_SHIFT_SQL, 15}, {TRACE_SHIFT_DISTRIBUTION, 4}, {TRACE_SHIFT_PACKET, 15}}));
  EXPECT_EQ(seenByAnotherThread(runtime), runtime.getTraceFlags());
  EXPECT_TRUE(runtime.isSQLTraceActive());
  EXPECT_TRUE(TraceSwitches::isOn(TraceSwitches::SQL_1));  // SQL >= 1

  ConnectProperties reported(zqtc::allocator::get_default());
  runtime.getTraceOptions(reported);
  const std::pair<const char*, const char*> expected[] = {
      {"DEBUG", "0"}, {"PACKET", "1"},       {"SQL", "1"}, {"APPLICATION", "0"},
      {"API", "0"},   {"DISTRIBUTION", "1"}, {"CSE", "0"}, {"FLUSH", "1"}};
  for (const auto& [key, value] : expected) {
    EXPECT_STREQ(reported.getProperty(key, "absent"), value) << key;
  }
  runtime.switchTraceOff();
  EXPECT_FALSE(runtime.isSQLTraceActive());
  EXPECT_FALSE(TraceSwitches::isOn(TraceSwitches::SQL_1));
}

std::vector<std::string> gExternalCalls;
void recordExternal(const char* text, std::uint64_t length) {
  gExternalCalls.emplace_back(text, static_cast<std::size_t>(length));
}

TEST_F(RuntimeTraceTest, ExternalWriterAndTraceStop) {
  externalWriterOff = true;
  {
    ClientRuntime runtime(setup());
    gExternalCalls.clear();
    runtime.setExternalTraceWriter(recordExternal);
    EXPECT_EQ(gExternalCalls, std::vector<std::string>{"::EXTERNAL TRACE IS DISABLED"});
    EXPECT_FALSE(runtime.hasExternalTraceWriter());
    runtime.writeExternalTrace("x", 1);
    EXPECT_EQ(gExternalCalls.size(), 1u);
  }
  ownSlot("e100/3");
  moveCounter(5);
  ClientRuntime runtime(setup());
  EXPECT_FALSE(runtime.countTraceStopError(100));
  EXPECT_FALSE(runtime.countTraceStopError(100));
  EXPECT_FALSE(runtime.countTraceStopError(7));
  EXPECT_TRUE(runtime.countTraceStopError(100));
}

TEST(ClientRuntimeTest, ChannelOperationsReportIntoTheErrorRecord) {
  ClientRuntime runtime(ClientRuntimeSetup{&kQuietEnvironment});
  ClientRuntime::Channel channel;
  RuntimeErrorRecord error;
  std::int64_t micros = 0;
  EXPECT_FALSE(runtime.send(channel, "x", 1, -1, micros, false, error));
  EXPECT_EQ(error.code, 200102);
  EXPECT_STREQ(error.message, "Session not connected");
  std::uint8_t buffer[64];
  std::uint8_t* b = buffer;
  std::size_t length = sizeof buffer;
  error = RuntimeErrorRecord();
  EXPECT_FALSE(runtime.receive(channel, b, length, runtime.getAllocator(), -1, micros, error));
  EXPECT_EQ(error.code, 200102);

  std::uint64_t size = 0;
  std::uint64_t limit = 0;
  error = RuntimeErrorRecord();
  EXPECT_FALSE(runtime.openCommunication("http://db:1/", channel, size, limit, error, 1000));
  EXPECT_EQ(error.code, 200100);
  EXPECT_EQ(std::string(error.message).find("Invalid communication URI"), 0u) << error.message;
  EXPECT_FALSE(channel);

  zqtc::string address(runtime.getAllocator());
  runtime.getLocalAddress(channel, address);
  EXPECT_TRUE(address.empty());
  EXPECT_EQ(runtime.getLastTransferSize(channel), 0u);
  runtime.abortCommunication(channel);
}

TEST(ClientRuntimeTest, TheProcessHasOneRuntime) {
  // The process's runtime attaches the trace shared memory in the user's
  // directory: here a directory of the test's own.
  const testing_support::TemporaryHome home;
  Runtime* first = nullptr;
  std::thread other([&] { first = GetClientRuntime(); });
  Runtime* second = GetClientRuntime(nullptr, 0);
  other.join();
  char buffer[8];
  EXPECT_EQ(first, second);
  EXPECT_EQ(GetClientRuntime(buffer, sizeof buffer), second);
}

TEST(ClientRuntimeTest, ClientIdAndUserName) {
  ClientRuntime runtime(ClientRuntimeSetup{&kQuietEnvironment});
  const std::string pid = std::to_string(getpid());
  zqtc::string id(runtime.getAllocator());
  const struct {
    std::string host;
    std::string expected;  // after "<pid>@"
  } cases[] = {
      {"db-host.example", "db-host.example"},
      {"h\xC3\xA9", "h\xC3\xA9"},                        // two-byte UTF-8 stays
      {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},  // a pair of surrogates in CESU-8
      {"bad\xC3", "invalid hostname"},                   // cut sequence
      {"\xFF\xFE", "invalid hostname"},
  };
  for (const auto& c : cases) {
    runtime.getClientId(c.host.data(), c.host.size(), ORVEX_StringEncodingType::UTF8, id);
    EXPECT_EQ(std::string(id.c_str()), pid + "@" + c.expected) << c.host;
  }
  runtime.getClientId(id);
  char host[512];
  gethostname(host, sizeof host);
  EXPECT_EQ(std::string(id.c_str()), pid + "@" + host);
  EXPECT_FALSE(runtime.getOSUserName().empty());
  EXPECT_EQ(runtime.getOSUserName().find(' '), zqtc::string::npos);
}

}  // namespace
}  // namespace ORVEX
