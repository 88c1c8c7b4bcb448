#include "interfaces/orvex/impl/connection/kept_block.h"

#include <gtest/gtest.h>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX::Session {
namespace {

using zqtc::testing::counting_allocator;

// One block of one allocator and size is kept and handed out again; a
// block of another size, or one given while one is kept, goes to its
// allocator; the kept one goes with the slot.
TEST(KeptBlock, KeepsOneBlockOfOneSizeForTheNextObject) {
  counting_allocator a;
  counting_allocator other;
  {
    KeptBlock kept;
    void* first = kept.take(a, 100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a.live_blocks(), 1);
    kept.give(a, first, 100);
    EXPECT_TRUE(kept.holdsBlock());
    EXPECT_EQ(a.live_blocks(), 1);  // kept, not freed
    EXPECT_EQ(kept.take(a, 100), first);
    EXPECT_FALSE(kept.holdsBlock());
    EXPECT_EQ(a.live_blocks(), 1);

    void* second = kept.take(a, 100);  // none kept: a new one
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(a.live_blocks(), 2);
    kept.give(a, first, 100);
    kept.give(a, second, 100);  // one is kept already: freed
    EXPECT_EQ(a.live_blocks(), 1);

    void* larger = kept.take(a, 200);  // another size: the kept one stays
    EXPECT_NE(larger, first);
    EXPECT_EQ(a.live_blocks(), 2);
    void* elsewhere = kept.take(other, 100);  // another allocator
    EXPECT_NE(elsewhere, first);
    EXPECT_EQ(other.live_blocks(), 1);
    zqtc::allocator::deallocate(a, larger);
    zqtc::allocator::deallocate(other, elsewhere);
    kept.give(a, nullptr, 100);
    EXPECT_TRUE(kept.holdsBlock());
  }
  EXPECT_EQ(a.live_blocks(), 0);  // the slot freed what it kept
  EXPECT_EQ(other.live_blocks(), 0);
}

TEST(KeptBlock, WithoutMemoryThereIsNoBlock) {
  counting_allocator a;
  KeptBlock kept;
  a.fail_after(0);
  EXPECT_EQ(kept.take(a, 64), nullptr);
  a.stop_failing();
  void* block = kept.take(a, 64);
  kept.give(a, block, 64);
  a.fail_after(0);
  EXPECT_EQ(kept.take(a, 64), block);  // the kept one needs no memory
  a.stop_failing();
  zqtc::allocator::deallocate(a, block);
}

}  // namespace
}  // namespace ORVEX::Session
