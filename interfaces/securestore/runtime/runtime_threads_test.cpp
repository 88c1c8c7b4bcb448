// The store runtime's thread layer: a static critical section that sets
// itself up on first use, re-entered by its holder and excluding other
// threads; thread-local keys created on demand with a value per thread;
// the registry of threads; thread ids as text; an unlock too many aborts.
#include "interfaces/securestore/runtime/runtime_threads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace {

ThrCriticalSection g_testSection = THR_CRITICAL_SECTION_INIT;

TEST(RuntimeThreads, AStaticCriticalSectionExcludesOtherThreadsAndIsReentrant) {
  EXPECT_EQ(ThrCSUnlock(&g_testSection), THR_CS_NOT_INITIALIZED) << "never locked";
  ASSERT_EQ(ThrCSLock(&g_testSection), THR_OK);
  EXPECT_EQ(g_testSection.magic, THR_CS_MAGIC);
  EXPECT_TRUE(ThrIsInitialized());
  ASSERT_EQ(ThrCSLock(&g_testSection), THR_OK) << "the holder enters again";
  EXPECT_EQ(ThrCSUnlock(&g_testSection), THR_OK);
  EXPECT_EQ(ThrCSUnlock(&g_testSection), THR_OK);

  // Eight threads add to a counter without atomics under the section.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 5000; ++i) {
        ThrCSLock(&g_testSection);
        const long seen = counter;
        counter = seen + 1;
        ThrCSUnlock(&g_testSection);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 8 * 5000);
  EXPECT_EQ(g_testSection.lockCount, 0);
}

TEST(RuntimeThreads, RecursiveMutexKeepsItsOwnTag) {
  ThrRecMtx mutex;
  std::string tag = "store";
  ASSERT_EQ(ThrRecMtxInit(&mutex, tag.c_str()), THR_OK);
  tag[0] = 'X';
  EXPECT_STREQ(mutex.tag, "store");
  EXPECT_EQ(ThrRecMtxLock(&mutex), THR_OK);
  EXPECT_EQ(ThrRecMtxLock(&mutex), THR_OK);
  EXPECT_EQ(ThrRecMtxUnlock(&mutex), THR_OK);
  EXPECT_EQ(ThrRecMtxUnlock(&mutex), THR_OK);
  std::free(mutex.tag);  // the layer's records live for the process: no destroy
}

using RuntimeThreadsDeathTest = Basis::testing::ThreadsafeDeathTest;

TEST_F(RuntimeThreadsDeathTest, AnUnlockTooManyAbortsNamingTheTag) {
  ThrRecMtx mutex;
  ThrRecMtxInit(&mutex, "tagged");
  EXPECT_DEATH(ThrRecMtxUnlock(&mutex), "ThrRecMtxUnlock: PANIC: #unlock > #lock, tag: \"tagged\"");
  std::free(mutex.tag);
}

TEST(RuntimeThreads, ThreadLocalKeysHoldAValuePerThread) {
  ThrKey key = -1;
  int mine = 1;
  EXPECT_EQ(ThrKeyVarGet(&key), nullptr);
  EXPECT_NE(key, -1) << "created on demand";
  EXPECT_EQ(ThrKeyCreate(&key, nullptr), THR_KEY_EXISTS);
  ASSERT_EQ(ThrKeyVarSet(&key, &mine), THR_OK);
  std::atomic<void*> seenBefore{&mine};
  std::atomic<void*> seenAfter{nullptr};
  int theirs = 2;
  std::thread other([&] {
    seenBefore = ThrKeyVarGet(&key);
    ThrKeyVarSet(&key, &theirs);
    seenAfter = ThrKeyVarGet(&key);
  });
  other.join();
  EXPECT_EQ(seenBefore.load(), nullptr) << "another thread starts with no value";
  EXPECT_EQ(seenAfter.load(), &theirs);
  EXPECT_EQ(ThrKeyVarGet(&key), &mine);
}

TEST(RuntimeThreads, RegistryAndIds) {
  ASSERT_EQ(ThrInit(), THR_OK);
  const std::int32_t before = ThrRegisteredCount();
  EXPECT_EQ(ThrRegisterThread(424242, nullptr, 0), THR_OK);
  EXPECT_EQ(ThrRegisteredCount(), before + 1);
  EXPECT_EQ(ThrUnregisterThread(424242), THR_OK);
  EXPECT_EQ(ThrUnregisterThread(424242), THR_NOT_REGISTERED);
  EXPECT_EQ(ThrRegisteredCount(), before);

  const ThrId self = ThrGetCurrentId();
  EXPECT_EQ(self, static_cast<ThrId>(gettid()));
  std::atomic<ThrId> other{0};
  std::thread t([&] { other = ThrGetCurrentId(); });
  t.join();
  EXPECT_FALSE(ThrIdEqual(self, other.load()));
  EXPECT_TRUE(ThrIdEqual(self, ThrGetCurrentId()));
  char text[12];
  EXPECT_STREQ(ThrIdToText(text, 2147483647), "2147483647");
  EXPECT_STREQ(ThrIdToText(text, 7), "7");
}

}  // namespace
