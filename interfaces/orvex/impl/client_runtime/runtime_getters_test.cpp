// The process's runtimes from their getters, in a process of their own (a
// death-test child, so that no other test made them first): threads racing
// the first calls of both getters all get the same two objects, whatever
// the arguments; and the process's client runtime reads the client trace's
// records in the real secure store of the user (a temporary home).
#include "interfaces/orvex/runtime_getters.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/single_thread_client_runtime.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/trace/testing/trace_shared_memory_file.h"
#include "interfaces/orvex/impl/trace/trace_shared_memory.h"
#include "interfaces/securestore/directory/user_profile_path.h"
#include "interfaces/securestore/files/stash_box.h"
#include "platform/directory.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

// Writes one record through the store's own functions; its result code.
std::int32_t putStoreRecord(const char* key, const char* value, bool plain) {
  StashBoxPutRequest* request = StashBoxPutRecordNew();
  request->key = key;
  request->data = value;
  request->plaintext = plain ? 1 : 0;
  StashBoxPutRecord(request);
  const std::int32_t code = request->result != nullptr ? request->result->code : -1;
  StashBoxPutRecordFree(request);
  return code;
}

// The checks of the test, run in the child; every problem is printed to
// stderr, and the count is the exit code.
int checkProcessRuntimes() {
  int problems = 0;
  const auto check = [&problems](bool good, const std::string& what) {
    if (!good) {
      ++problems;
      std::fprintf(stderr, "PROBLEM: %s\n", what.c_str());
    }
  };
  testing_support::TemporaryDirectory home("home");
  setenv("HOME", home.path().c_str(), 1);
  for (const char* name : {"WYD_USE_STORE_PATH", "WYD_USE_IDENT", "WYD_ORVEX_TRACEFILE",
                           "WYD_ORVEX_TRACEOPTS", "WYDSQL_EXTERNALWRITER_OFF"}) {
    unsetenv(name);
  }
  // The user's store, written as the user store tool writes it.
  zqtc::string directory;
  UserProfilePath::build(directory, false, true);
  StashBoxSetConfiguration("WYD", directory.c_str(), directory.c_str());
  const std::string traceFile = home.file("stored.prt");
  check(putStoreRecord("WYD/ORVEX/TRACEFLAGS", "A", false) == STASHBOX_OK, "TRACEFLAGS written");
  check(putStoreRecord("WYD/ORVEX/TRACEFILENAME", traceFile.c_str(), true) == STASHBOX_OK,
        "TRACEFILENAME written");
  // The trace shared memory in the user's directory, its counter moved, so
  // that the runtime applies its sources when it is made.
  char privateDirectory[4096];
  check(platform::user_private_directory(privateDirectory, sizeof privateDirectory) == 0,
        "private directory");
  const std::string sharedMemory = std::string(privateDirectory) + "/ORVEX.shm";
  {
    TraceSharedMemory creator;
    creator.attachFile(sharedMemory.c_str());
  }
  testing::writeWord(sharedMemory, 0, 1);

  constexpr int kThreads = 8;
  std::vector<Runtime*> clients(kThreads, nullptr);
  std::vector<Runtime*> singles(kThreads, nullptr);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      char buffer[4] = {};
      start.arrive_and_wait();
      if (i % 2 == 0) {
        singles[i] = GetSingleThreadClientRuntime(buffer, i);
        clients[i] = GetClientRuntime(nullptr, -i);
      } else {
        clients[i] = GetClientRuntime(buffer, sizeof buffer);
        singles[i] = GetSingleThreadClientRuntime();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  Runtime* client = clients[0];
  Runtime* single = singles[0];
  for (int i = 0; i < kThreads; ++i) {
    check(clients[i] == client, "the same client runtime for thread " + std::to_string(i));
    check(singles[i] == single, "the same single-thread runtime for thread " + std::to_string(i));
  }
  check(client != nullptr && !client->isSingleThreaded(), "a client runtime");
  check(single != nullptr && single->isSingleThreaded(), "a single-thread runtime");
  const auto* forwarding = dynamic_cast<SingleThreadClientRuntime*>(single);
  check(forwarding != nullptr && static_cast<Runtime*>(&forwarding->clientRuntime()) == client,
        "the single-thread runtime forwards to the process's client runtime");
  if (problems != 0) return problems;

  // The store's records, applied at construction.
  check(client->getTraceFlags() == traceLevelBits(TRACE_SHIFT_API, 15),
        "API 15 from the store, got " + std::to_string(client->getTraceFlags()));
  ConnectProperties options(zqtc::allocator::get_default());
  client->getTraceOptions(options);
  check(traceFile == options.getProperty("FILENAME", ""),
        std::string("the stored trace file name, got ") + options.getProperty("FILENAME", ""));
  // A new record, applied at the next change of the counter.
  check(putStoreRecord("WYD/ORVEX/TRACEFLAGS", "a2", false) == STASHBOX_OK, "TRACEFLAGS again");
  testing::writeWord(sharedMemory, 0, 2);
  single->refreshTraceSettings();
  check(client->getTraceFlags() ==
            (traceLevelBits(TRACE_SHIFT_SQL, 2) | traceLevelBits(TRACE_SHIFT_DISTRIBUTION, 2)),
        "SQL and DISTRIBUTION 2 from the store, got " + std::to_string(client->getTraceFlags()));
  client->switchTraceOff();
  return problems;
}

TEST(ProcessRuntimesTest, RacingFirstCallsGetOneOfEachAndTheRealStoreIsRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(checkProcessRuntimes()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ORVEX
