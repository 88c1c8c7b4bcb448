// Shared and weak references: lock never hands out an object that its last
// strong reference is destroying, a weak reference outlives its object and
// keeps only the block, and a constructor that raises leaves no memory
// behind.
#include "interfaces/orvex/impl/protocol/shared_reference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "zqt/base/stdexcept.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

// Counts its destruction and says whether it still lives.
class Tracked {
 public:
  explicit Tracked(std::atomic<int>& destroyed) noexcept : destroyed_(destroyed) {}
  ~Tracked() {
    alive.store(false);
    ++destroyed_;
  }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  std::atomic<bool> alive{true};

 private:
  std::atomic<int>& destroyed_;
};

// A class whose second base is not at its own address, so that a cast
// between the two moves the pointer.
struct FirstBase {
  std::int64_t first = 1;
};
struct SecondBase {
  std::int64_t second = 2;
};
class TwoBases : public FirstBase, public SecondBase {
 public:
  explicit TwoBases(std::atomic<int>& destroyed) noexcept : tracked(destroyed) {}
  Tracked tracked;
};

class Raising {
 public:
  Raising() { throw zqtc::runtime_error(__FILE__, __LINE__, "no"); }
};

TEST(SharedReference, AWeakReferenceKeepsTheBlockNotTheObject) {
  zqtc::testing::counting_allocator allocator;
  std::atomic<int> destroyed{0};
  SharedReference<Tracked> strong = makeShared<Tracked>(allocator, destroyed);
  const WeakReference<Tracked> weak(strong);
  EXPECT_FALSE(weak.expired());
  {
    const SharedReference<Tracked> locked = weak.lock();
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked.get(), strong.get());
    EXPECT_EQ(strong.useCount(), 2u);
  }
  strong.release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(weak.lock());
  EXPECT_EQ(allocator.live_blocks(), 1);  // the block waits for the weak reference
  WeakReference<Tracked> copy = weak;
  copy.release();
  EXPECT_EQ(allocator.live_blocks(), 1);
  EXPECT_TRUE(WeakReference<Tracked>().expired());
}

TEST(SharedReference, TheLastWeakReferenceGivesTheBlockBack) {
  zqtc::testing::counting_allocator allocator;
  std::atomic<int> destroyed{0};
  {
    SharedReference<Tracked> strong = makeShared<Tracked>(allocator, destroyed);
    const WeakReference<Tracked> weak(strong);
    strong.release();
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(SharedReference, AConstructorThatRaisesGivesItsMemoryBack) {
  zqtc::testing::counting_allocator allocator;
  EXPECT_THROW(makeShared<Raising>(allocator), zqtc::runtime_error);
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(SharedReference, MovedToABaseAndCastBackItKeepsItsOneCount) {
  zqtc::testing::counting_allocator allocator;
  std::atomic<int> destroyed{0};
  SharedReference<TwoBases> made = makeShared<TwoBases>(allocator, destroyed);
  TwoBases* const object = made.get();
  SharedReference<SecondBase> base = std::move(made);
  EXPECT_FALSE(made);
  ASSERT_EQ(base.get(), static_cast<SecondBase*>(object));
  ASSERT_NE(static_cast<void*>(base.get()), static_cast<void*>(object));
  EXPECT_EQ(base.useCount(), 1u);
  {
    const SharedReference<SecondBase> copy = base;
    EXPECT_EQ(base.useCount(), 2u);
  }
  SharedReference<TwoBases> back = staticReferenceCast<TwoBases>(std::move(base));
  EXPECT_FALSE(base);
  EXPECT_EQ(base.useCount(), 0u);
  ASSERT_EQ(back.get(), object);
  EXPECT_EQ(back->second, 2);
  EXPECT_EQ(back.useCount(), 1u);
  EXPECT_EQ(destroyed, 0);
  back.release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(allocator.live_blocks(), 0);
}

TEST(SharedReference, LockRacingTheLastReleaseNeverSeesADeadObject) {
  constexpr int ROUNDS = 500;
  zqtc::allocator& heap = zqtc::allocator::get_malloc_allocator();
  int lockedAlive = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    std::atomic<int> destroyed{0};
    SharedReference<Tracked> strong = makeShared<Tracked>(heap, destroyed);
    const WeakReference<Tracked> weak(strong);
    std::atomic<bool> go{false};
    std::thread releaser([&] {
      while (!go.load()) {
      }
      strong.release();
    });
    go.store(true);
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const SharedReference<Tracked> locked = weak.lock();
      if (!locked) break;
      EXPECT_TRUE(locked->alive.load());
      ++lockedAlive;
    }
    releaser.join();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(weak.lock());
  }
  EXPECT_GT(lockedAlive, 0);
}

}  // namespace
}  // namespace ORVEX
