#include "platform/os_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform {
namespace {

struct Gate {
  std::atomic<bool> ran{false};
  std::atomic<std::uint32_t> id{0};
};

std::uint32_t recordRun(void* argument) noexcept {
  auto* gate = static_cast<Gate*>(argument);
  gate->id = current_os_thread_id();
  gate->ran = true;
  return 0xC0FFEEu;
}

TEST(OsThread, HeldThreadRunsOnlyAfterResumeAndReportsItsIdAndExitCode) {
  Gate gate;
  ThreadHandle* handle = nullptr;
  std::uint32_t id = 0;
  ASSERT_EQ(create_held_thread(&recordRun, &gate, &handle, &id), 0);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, current_os_thread_id());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(gate.ran.load());
  EXPECT_EQ(wait_thread(handle, 0).status, wait_status::timed_out);
  std::uint32_t code = 0;
  EXPECT_EQ(thread_exit_code(handle, &code), EBUSY);

  resume_thread(handle);
  ASSERT_EQ(wait_thread(handle, 10000).status, wait_status::ready);
  EXPECT_TRUE(gate.ran.load());
  EXPECT_EQ(gate.id.load(), id);
  ASSERT_EQ(thread_exit_code(handle, &code), 0);
  EXPECT_EQ(code, 0xC0FFEEu);
  close_thread(handle);
}

// Threads the process starts on its own are seen to end once their
// thread-local storage is gone; the handle outlives the thread.
TEST(OsThread, ForeignThreadHandleIsSignalledAtItsExit) {
  // Published by the thread once opened: the handle and what it points at
  // become the main thread's through this atomic.
  std::atomic<ThreadHandle*> opened{nullptr};
  std::atomic<bool> release{false};
  std::thread foreign([&] {
    ThreadHandle* own = open_current_thread();
    ThreadHandle* again = open_current_thread();
    EXPECT_EQ(again, own);
    close_thread(again);
    opened.store(own, std::memory_order_release);
    while (!release) std::this_thread::yield();
  });
  ThreadHandle* handle = nullptr;
  while ((handle = opened.load(std::memory_order_acquire)) == nullptr) std::this_thread::yield();
  EXPECT_EQ(wait_thread(handle, 0).status, wait_status::timed_out);
  release = true;
  foreign.join();
  EXPECT_EQ(wait_thread(handle, 0).status, wait_status::ready);
  std::uint32_t code = 1;
  EXPECT_EQ(thread_exit_code(handle, &code), 0);
  EXPECT_EQ(code, 0u);
  close_thread(handle);
}

std::uint32_t readOwnName(void* argument) noexcept {
  pthread_getname_np(pthread_self(), static_cast<char*>(argument), 32);
  return 0;
}

TEST(OsThread, NamesKeepTheirFirstFifteenCharacters) {
  char seen[32] = {};
  ThreadHandle* handle = nullptr;
  std::uint32_t id = 0;
  ASSERT_EQ(create_held_thread(&readOwnName, seen, &handle, &id), 0);
  EXPECT_EQ(set_thread_name(handle, "IdlePingWorkerThread-01"), 0);
  resume_thread(handle);
  ASSERT_EQ(wait_thread(handle, 10000).status, wait_status::ready);
  EXPECT_STREQ(seen, "IdlePingWorkerT");
  EXPECT_EQ(set_thread_name(handle, "late"), ESRCH);
  close_thread(handle);
}

TEST(OsThread, SleepLastsAtLeastTheTimeAsked) {
  const auto before = std::chrono::steady_clock::now();
  sleep_milliseconds(30);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace platform
