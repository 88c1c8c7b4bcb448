// System contexts: creation on first use, identity, reuse after the thread
// has ended, the static places and the destroyed-context check.
#include "basisclient/execution/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#include "basisclient/execution/impl/current_slot.h"
#include "basisclient/execution/impl/system_context.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Execution {
namespace {

using Basis::testing::crashStart;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;
using Basis::testing::ThreadsafeDeathTest;

TEST(SystemContext, AThreadGetsOneOnFirstUseAndKeepsIt) {
  runBounded([] {
    Context& context = getCurrentContext();
    EXPECT_STREQ(context.getName(), "<SYSTEM>");
    EXPECT_EQ(context.getKind(), Context::kSystemContext);
    EXPECT_EQ(&context.getState(), &ContextState::Running);
    EXPECT_EQ(context.getThreadId(), getCurrentThreadId());
    EXPECT_TRUE(context.isCurrentExecutionContext());
    EXPECT_EQ(&context.getActingContext(), &context);
    EXPECT_EQ(&context.getOwnerContext(), &context);
    EXPECT_EQ(&getCurrentContext(), &context);

    const Context* other = nullptr;
    bool otherSeesMine = true;
    std::thread([&] {
      other = &getCurrentContext();
      otherSeesMine = context.isCurrentExecutionContext();
    }).join();
    EXPECT_NE(other, &context);
    EXPECT_FALSE(otherSeesMine);
  });
}

TEST(SystemContext, WaitsAndSignalsGoThroughItsSemaphore) {
  runBounded([] {
    Context& context = getCurrentContext();
    EXPECT_TRUE(context.timedWait(2000));  // nothing signalled: times out
    std::thread([&] { context.signal(); }).join();
    EXPECT_FALSE(context.timedWait(10000000));
    context.signal();
    context.wait();
  });
}

// In a process of its own, so that no other context sits in the pool.
TEST(SystemContextPoolTest, ContextOfAnEndedThreadIsReused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const Context* first = nullptr;
        std::uint32_t firstThread = 0;
        std::thread([&] {
          first = &getCurrentContext();
          firstThread = getCurrentThreadId();
        }).join();
        const Context* second = nullptr;
        std::uint32_t secondThread = 0;
        const ContextState* state = nullptr;
        std::thread([&] {
          second = &getCurrentContext();
          secondThread = second->getThreadId();
          state = &second->getState();
          if (getCurrentThreadId() != secondThread) std::_Exit(3);
        }).join();
        if (first != second) std::_Exit(1);
        if (state != &ContextState::Running || firstThread == 0) std::_Exit(2);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SystemContextPoolTest, TheFifthLivingThreadGetsAHeapContext) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr int kThreads = 6;
        std::latch allHaveOne(kThreads);
        std::atomic<int> inStatic{0};
        std::atomic<int> onHeap{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
          threads.emplace_back([&] {
            const Context& context = getCurrentContext();
            (impl::isStaticSystemContext(context) ? inStatic : onHeap).fetch_add(1);
            allHaveOne.arrive_and_wait();  // all alive at once: no reuse
          });
        }
        for (std::thread& t : threads) t.join();
        std::_Exit(inStatic == 4 && onHeap == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A context of the test's own, made current by hand.
class PlainContext : public Context {
 public:
  PlainContext() noexcept : Context("plain", 7) { setState(ContextState::Starting); }
  std::uint32_t getThreadId() const noexcept override { return 0; }
  void wait() noexcept override {}
  bool timedWait(std::uint64_t) noexcept override { return false; }
  void signal() noexcept override {}
};

TEST(Context, DestroyingTheCurrentContextEmptiesTheSlot) {
  runBounded([] {
    {
      PlainContext context;
      impl::attachContext(context);
      EXPECT_EQ(&getCurrentContext(), &context);
    }
    EXPECT_EQ(impl::currentSlot(), nullptr);
    EXPECT_STREQ(getCurrentContext().getName(), "<SYSTEM>");
  });
}

TEST(Context, ReinitRestoresTheInitialState) {
  PlainContext context;
  context.reinit("renamed", Context::kThread);
  EXPECT_STREQ(context.getName(), "renamed");
  EXPECT_EQ(context.getKind(), Context::kThread);
  EXPECT_EQ(&context.getState(), &ContextState::Initialized);
}

using ContextDeathTest = ThreadsafeDeathTest;

std::string destroyedContextCrash() {
  const std::string file = "basisclient/execution/impl/context.cpp";
  return "^" + crashStart(file, "[0-9]+") +
         Basis::testing::printedException(
             2100002, file, "[0-9]+", literal_regex("accessing a destroyed Execution::Context")) +
         "$";
}

// The slot reads "destroyed" while a system context is being made and while
// the current context is destroyed.
TEST_F(ContextDeathTest, AskingForTheContextWhileTheSlotReadsDestroyedCrashes) {
  EXPECT_DEATH(
      {
        impl::setCurrentSlot(impl::destroyedSlot());
        getCurrentContext();
      },
      destroyedContextCrash());
}

TEST_F(ContextDeathTest, DestroyingAContextWhileTheSlotReadsDestroyedCrashes) {
  EXPECT_DEATH(
      {
        PlainContext context;
        impl::setCurrentSlot(impl::destroyedSlot());
      },
      destroyedContextCrash());
}

TEST_F(ContextDeathTest, AttachingAContextThatIsNotStartingCrashes) {
  EXPECT_DEATH(
      {
        PlainContext context;
        context.reinit("plain", 7);
        impl::attachContext(context);
      },
      literal_regex("Assertion failed: getState() == ContextState::Starting"));
}

}  // namespace
}  // namespace Execution
