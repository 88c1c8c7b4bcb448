// The worker thread of an environment: items run when due, in order, until
// obsolete; failures of an item stay with it; the thread sleeps without
// work, wakes for new work and stops at once when destroyed. Every wait is
// bounded, so a hang fails the test instead of hanging it.
#include "interfaces/orvex/impl/transport/idle_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "zqt/base/allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace ORVEX {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto BOUND = std::chrono::seconds(10);

zqtc::allocator& threadHeap() { return zqtc::allocator::get_malloc_allocator(); }

// Polls `condition` until it holds or BOUND has passed.
template <class Condition>
bool eventually(Condition condition) {
  const auto end = Clock::now() + BOUND;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

// A work item due at a time the test sets (steady clock), once by default.
class FakeWork final : public Work {
 public:
  explicit FakeWork(std::atomic<int>* destroyed = nullptr, std::vector<int>* order = nullptr,
                    std::mutex* orderMutex = nullptr, int id = 0)
      : destroyed_(destroyed), order_(order), orderMutex_(orderMutex), id_(id) {}
  ~FakeWork() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }

  void run() override {
    ++runs;
    if (order_ != nullptr) {
      const std::lock_guard<std::mutex> hold(*orderMutex_);
      order_->push_back(id_);
    }
    dueAt = repeatAfter < 0 ? INT64_MAX : nowMicros() + repeatAfter;
    if (raise) throw zqtc::runtime_error(__FILE__, __LINE__, "work failed");
  }
  bool isObsolete() noexcept override { return obsolete; }
  std::uint32_t getTimeUntilDue() noexcept override {
    const std::int64_t left = dueAt - nowMicros();
    return left <= 0 ? 0 : left >= NOT_DUE ? NOT_DUE : static_cast<std::uint32_t>(left);
  }

  std::atomic<int> runs{0};
  std::atomic<bool> obsolete{false};
  std::atomic<bool> raise{false};
  std::atomic<std::int64_t> dueAt{0};         // due now
  std::atomic<std::int64_t> repeatAfter{-1};  // microseconds; -1: never again

 private:
  std::atomic<int>* destroyed_;
  std::vector<int>* order_;
  std::mutex* orderMutex_;
  int id_;
};

SharedReference<FakeWork> makeWork(std::atomic<int>* destroyed = nullptr) {
  return makeShared<FakeWork>(threadHeap(), destroyed);
}

TEST(IdleThread, AnItemDueNowRunsOnceTheThreadHasTakenItOver) {
  IdleThread thread(threadHeap());
  const SharedReference<FakeWork> work = makeWork();
  thread.addWork(work);
  EXPECT_TRUE(eventually([&] { return work->runs == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(work->runs, 1);        // not due again
  EXPECT_EQ(work.useCount(), 2u);  // the worker keeps its own reference
}

TEST(IdleThread, AnItemRunsWhenItIsDueAndAgainEachTimeItIsDue) {
  IdleThread thread(threadHeap());
  const SharedReference<FakeWork> work = makeWork();
  const std::int64_t start = nowMicros();
  work->dueAt = start + 100000;
  work->repeatAfter = 30000;
  thread.addWork(work);
  EXPECT_TRUE(eventually([&] { return work->runs >= 1; }));
  EXPECT_GE(nowMicros() - start, 100000 - 1000);  // whole milliseconds
  EXPECT_TRUE(eventually([&] { return work->runs >= 3; }));
  EXPECT_GE(nowMicros() - start, 100000 + 2 * 30000 - 2000);
}

TEST(IdleThread, ItemsRunInTheOrderTheyWereAdded) {
  std::vector<int> order;
  std::mutex orderMutex;
  IdleThread thread(threadHeap());
  std::vector<SharedReference<FakeWork>> items;
  for (int id = 0; id < 5; ++id) {
    items.push_back(makeShared<FakeWork>(threadHeap(), nullptr, &order, &orderMutex, id));
    items.back()->dueAt = INT64_MAX;  // not yet
    thread.addWork(items.back());
  }
  for (auto& item : items) item->dueAt = 0;
  // Another item wakes the thread.
  const SharedReference<FakeWork> wake = makeWork();
  thread.addWork(wake);
  EXPECT_TRUE(eventually([&] { return wake->runs == 1; }));
  EXPECT_TRUE(eventually([&] {
    const std::lock_guard<std::mutex> hold(orderMutex);
    return order.size() == 5;
  }));
  const std::lock_guard<std::mutex> hold(orderMutex);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(IdleThread, ObsoleteItemsAreDroppedWithoutRunning) {
  std::atomic<int> destroyed{0};
  IdleThread thread(threadHeap());
  {
    const SharedReference<FakeWork> work = makeWork(&destroyed);
    work->dueAt = INT64_MAX;
    thread.addWork(work);
    work->obsolete = true;
    work->dueAt = 0;  // due, but obsolete
  }
  thread.addWork(makeWork());  // wakes the thread
  EXPECT_TRUE(eventually([&] { return destroyed == 1; }));
}

TEST(IdleThread, AFailingItemFailsAloneAndRunsAgainWhenDue) {
  IdleThread thread(threadHeap());
  const SharedReference<FakeWork> failing = makeWork();
  failing->raise = true;
  failing->repeatAfter = 1000;
  const SharedReference<FakeWork> other = makeWork();
  other->repeatAfter = 1000;
  thread.addWork(failing);
  thread.addWork(other);
  EXPECT_TRUE(eventually([&] { return failing->runs >= 3 && other->runs >= 3; }));
}

TEST(IdleThread, WithoutWorkTheThreadSleepsUntilWorkIsAdded) {
  std::atomic<int> destroyed{0};
  IdleThread thread(threadHeap());
  {
    const SharedReference<FakeWork> gone = makeWork(&destroyed);
    gone->obsolete = true;
    thread.addWork(gone);
  }
  // The list is empty now: the thread waits without limit.
  EXPECT_TRUE(eventually([&] { return destroyed == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const SharedReference<FakeWork> work = makeWork();
  const auto added = Clock::now();
  thread.addWork(work);
  EXPECT_TRUE(eventually([&] { return work->runs == 1; }));
  EXPECT_LT(Clock::now() - added, std::chrono::seconds(2));
}

TEST(IdleThread, DestroyingStopsTheThreadAtOnceAndDropsItsItems) {
  std::atomic<int> destroyed{0};
  const auto start = Clock::now();
  {
    IdleThread never(threadHeap());  // never started
  }
  const SharedReference<FakeWork> kept = makeWork(&destroyed);
  kept->dueAt = INT64_MAX;  // the thread waits as long as it may
  {
    IdleThread thread(threadHeap());
    thread.addWork(kept);
    thread.addWork(makeWork(&destroyed));  // perhaps still pending at the end
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(kept.useCount(), 1u);
}

TEST(IdleThread, WorkAddedFromManyThreadsRunsOnce) {
  IdleThread thread(threadHeap());
  constexpr int THREADS = 8, EACH = 40;
  std::vector<SharedReference<FakeWork>> items;
  for (int i = 0; i < THREADS * EACH; ++i) items.push_back(makeWork());
  std::vector<std::thread> adders;
  for (int t = 0; t < THREADS; ++t) {
    adders.emplace_back([&, t] {
      for (int i = 0; i < EACH; ++i) thread.addWork(items[static_cast<std::size_t>(t * EACH + i)]);
    });
  }
  for (std::thread& a : adders) a.join();
  EXPECT_TRUE(eventually([&] {
    for (const auto& item : items) {
      if (item->runs != 1) return false;
    }
    return true;
  }));
}

// While it lives, new threads ask for a stack no system can map, so that
// creating one fails.
class NoThreadsCanStart {
 public:
  NoThreadsCanStart() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 62);  // beyond any address space
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~NoThreadsCanStart() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  NoThreadsCanStart(const NoThreadsCanStart&) = delete;
  NoThreadsCanStart& operator=(const NoThreadsCanStart&) = delete;

 private:
  pthread_attr_t saved_;
};

TEST(IdleThread, AThreadThatCannotStartIsReportedAndTriedAgainByTheNextAddWork) {
  IdleThread thread(threadHeap());
  const SharedReference<FakeWork> first = makeWork();
  {
    const NoThreadsCanStart noThreads;
    EXPECT_THROW(thread.addWork(first), zqtc::bad_alloc);
    EXPECT_EQ(first.useCount(), 1u);  // not added
    EXPECT_THROW(thread.addWork(first), zqtc::bad_alloc);
  }
  const SharedReference<FakeWork> second = makeWork();
  thread.addWork(second);
  EXPECT_TRUE(eventually([&] { return second->runs == 1; }));
  EXPECT_EQ(first->runs, 0);
  thread.addWork(first);  // the running thread takes it over
  EXPECT_TRUE(eventually([&] { return first->runs == 1; }));
}

}  // namespace
}  // namespace ORVEX
