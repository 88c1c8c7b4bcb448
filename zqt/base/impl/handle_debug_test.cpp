// The per-thread list of live handle debug anchors: entering, the order,
// the threads' separate lists, the unlinking release and the entries that
// leave as they end.
#include "zqt/base/handle_debug.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::counting_allocator;

struct anchored : handle_debug_anchor {
  explicit anchored(int v) : value(v) {}
  int value;
};

// The targets of the calling thread's list, newest first.
std::vector<const void*> live() {
  std::vector<const void*> out;
  for (const handle_debug_entry* e = handle_debug_live_anchors(); e != nullptr; e = e->next()) {
    out.push_back(e->target());
  }
  return out;
}

TEST(HandleDebug, EnteredTargetsAreListedNewestFirstOnTheirThreadOnly) {
  counting_allocator a;
  handle<anchored> first, second;
  first.create(a, 1);
  second.create(a, 2);
  {
    handle_debug_entry e1, e2;
    handle_debug_enter(e1, first);
    handle_debug_enter(e2, second);
    EXPECT_EQ(live(), (std::vector<const void*>{second.get(), first.get()}));
    std::vector<const void*> other{nullptr};
    std::thread([&] { other = live(); }).join();
    EXPECT_TRUE(other.empty());
    // Entering again moves the entry to the front; an empty handle leaves it out.
    handle_debug_enter(e1, first);
    EXPECT_EQ(live(), (std::vector<const void*>{first.get(), second.get()}));
    handle_debug_enter(e1, handle<anchored>());
    EXPECT_EQ(live(), std::vector<const void*>{second.get()});
    EXPECT_EQ(e1.target(), nullptr);
  }
  // Entries leave as they end.
  EXPECT_TRUE(live().empty());
}

TEST(HandleDebug, UnlinkLeavesTheListFreesTheBlockAndClearsTheHandle) {
  counting_allocator a;
  handle<anchored> kept, dropped;
  kept.create(a, 1);
  anchored& target = dropped.create(a, 2);
  handle_debug_entry keptEntry, droppedEntry;
  handle_debug_enter(keptEntry, kept);
  handle_debug_enter(droppedEntry, dropped);
  target.~anchored();
  impl::handle_debug_unlink(&target, dropped, a);
  EXPECT_FALSE(dropped);
  EXPECT_EQ(droppedEntry.target(), nullptr);
  EXPECT_EQ(live(), std::vector<const void*>{kept.get()});
  EXPECT_EQ(a.live_blocks(), 1);

  // A handle that was never entered is released all the same.
  handle<anchored> plain;
  anchored& other = plain.create(a, 3);
  other.~anchored();
  impl::handle_debug_unlink(&other, plain, a);
  EXPECT_FALSE(plain);
  EXPECT_EQ(live(), std::vector<const void*>{kept.get()});
  EXPECT_EQ(a.live_blocks(), 1);
}

}  // namespace
}  // namespace zqtc
