#include "basisclient/synchronization/safe_pointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace {

using Basis::testing::assertionReport;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;
using Basis::testing::ThreadsafeDeathTest;

struct Resource {
  std::atomic<bool> alive{true};
  std::atomic<int> users{0};
};

TEST(SafePointerHolder, EmptyHolderHandsOutNothing) {
  SafePointerHolder<Resource> holder;
  EXPECT_FALSE(holder.acquire());
  EXPECT_EQ(holder.reset(), nullptr);
  EXPECT_EQ(holder.referenceWord(), 0u);
}

TEST(SafePointerHolder, UsersAreCountedInAndOut) {
  Resource resource;
  SafePointerHolder<Resource> holder;
  holder.store(&resource);
  {
    SafePointer<Resource> first = holder.acquire();
    SafePointer<Resource> second = holder.acquire();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), &resource);
    EXPECT_EQ(holder.referenceWord(), 2u);
    SafePointer<Resource> moved = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(holder.referenceWord(), 2u);
  }
  EXPECT_EQ(holder.referenceWord(), 0u);
  EXPECT_EQ(holder.reset(), &resource);
  EXPECT_FALSE(holder.acquire());
}

TEST(SafePointerHolder, ResetWaitsForTheLastUserAndRefusesNewOnes) {
  runBounded([] {
    Resource resource;
    SafePointerHolder<Resource> holder;
    holder.store(&resource);
    std::promise<void> acquired;
    std::promise<void> releaseNow;
    std::thread user([&] {
      SafePointer<Resource> use = holder.acquire();
      acquired.set_value();
      releaseNow.get_future().wait();
    });
    acquired.get_future().wait();
    std::atomic<bool> resetDone{false};
    std::thread owner([&] {
      EXPECT_EQ(holder.reset(), &resource);
      resetDone = true;
    });
    // The reset is under way once the reset bit is set.
    while ((holder.referenceWord() & holder.RESET_BIT) == 0) std::this_thread::yield();
    EXPECT_FALSE(holder.acquire());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(resetDone.load());
    releaseNow.set_value();
    user.join();
    owner.join();
    EXPECT_TRUE(resetDone.load());
    EXPECT_EQ(holder.referenceWord(), 0u);
  });
}

// Users on many threads while the owner swaps objects: nobody ever uses an
// object after the reset that took it out has returned.
TEST(SafePointerHolder, ResetsUnderContentionNeverLeaveAUserBehind) {
  runBounded([] {
    constexpr int kObjects = 400;
    std::vector<Resource> resources(kObjects);
    SafePointerHolder<Resource> holder;
    holder.store(&resources[0]);
    std::atomic<bool> stop{false};
    std::atomic<bool> usedDead{false};
    std::atomic<long> uses{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 6; ++t) {
      users.emplace_back([&] {
        while (!stop) {
          if (SafePointer<Resource> use = holder.acquire()) {
            if (!use->alive) usedDead = true;
            use->users.fetch_add(1);
            std::this_thread::yield();
            if (!use->alive) usedDead = true;
            use->users.fetch_sub(1);
            uses.fetch_add(1);
          }
        }
      });
    }
    // On a loaded machine the users may not have run yet: let them in first,
    // so that the resets below really meet users.
    while (uses.load() == 0) std::this_thread::yield();
    for (int i = 1; i < kObjects; ++i) {
      Resource* old = holder.reset();
      ASSERT_NE(old, nullptr);
      EXPECT_EQ(old->users.load(), 0);
      old->alive = false;
      holder.store(&resources[i]);
      std::this_thread::yield();
    }
    stop = true;
    for (std::thread& u : users) u.join();
    holder.reset()->alive = false;
    EXPECT_FALSE(usedDead.load());
    EXPECT_GT(uses.load(), 0);
  });
}

using SafePointerHolderDeathTest = ThreadsafeDeathTest;

// Taking the object away behind a user's back (store without reset) leaves
// that user counted when the holder goes.
TEST_F(SafePointerHolderDeathTest, DestroyingTheHolderWhileAUserIsCountedCrashes) {
  EXPECT_DEATH(
      {
        Resource resource;
        auto* holder = new SafePointerHolder<Resource>;
        holder->store(&resource);
        SafePointer<Resource> use = holder->acquire();
        holder->store(nullptr);
        delete holder;
      },
      assertionReport("basisclient/synchronization/impl/safe_pointer.cpp", "[0-9]+", 1000000,
                      literal_regex("destroying SafePointerHolder, but reference counter is "
                                    "non-zero: ; $ref_count$=1")));
}

TEST_F(SafePointerHolderDeathTest, UsingADestroyedHolderCrashes) {
  EXPECT_DEATH(
      {
        alignas(
            SafePointerHolder<Resource>) unsigned char storage[sizeof(SafePointerHolder<Resource>)];
        auto* holder = ::new (static_cast<void*>(storage)) SafePointerHolder<Resource>;
        holder->~SafePointerHolder();
        holder->acquire();
      },
      literal_regex("Assertion failed: oldValue != INVALID_PATTERN"));
}

}  // namespace
