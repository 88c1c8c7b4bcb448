#include "zqt/base/handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/handle_ref.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::counting_allocator;

std::atomic<int> g_alive{0};

struct counted {
  explicit counted(int v, bool fail = false) : value(v) {
    if (fail) throw 7;
    ++g_alive;
  }
  virtual ~counted() { --g_alive; }
  int value;
};

struct derived : counted {
  explicit derived(int v) : counted(v) {}
  char padding[40] = {};
};

class HandleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(a.live_blocks(), 0);
  }
  counting_allocator a;
};

TEST_F(HandleTest, BlockHoldsCountAndAllocatorInFrontOfTheObject) {
  handle<counted> h;
  counted& made = h.create(a, 5);
  EXPECT_EQ(&made, h.get());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.get()) % 16, 0u);
  std::uint64_t count;
  allocator* owner;
  const auto* bytes = reinterpret_cast<const unsigned char*>(h.get());
  std::memcpy(&count, bytes - 16, 8);
  std::memcpy(&owner, bytes - 8, 8);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(owner, &a);
  EXPECT_EQ(a.live_blocks(), 1);
}

TEST_F(HandleTest, CopiesShareTheLastReleaseDestroys) {
  handle<counted> first;
  first.create(a, 1);
  handle<counted> second = first;
  handle<counted> third;
  third = second;
  EXPECT_EQ(impl::handle_block_of(first.get())->count.load(), 3u);
  first.reset();
  second.reset();
  EXPECT_FALSE(first);
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(third->value, 1);
  handle<counted> moved = std::move(third);
  EXPECT_FALSE(third);
  EXPECT_EQ(impl::handle_block_of(moved.get())->count.load(), 1u);
  moved.reset();
  EXPECT_EQ(g_alive, 0);
  moved.reset();  // an empty handle releases nothing
}

TEST_F(HandleTest, CreatingIntoAHandleReleasesWhatItHeld) {
  handle<counted> h;
  h.create(a, 1);
  handle<counted> keeper = h;
  h.create(a, 2);
  EXPECT_EQ(keeper->value, 1);  // still held by its other handle
  EXPECT_EQ(h->value, 2);
  keeper.reset();
  h.create(a, 3);  // the last reference to 2 goes: destroyed and freed
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(a.live_blocks(), 1);
}

TEST_F(HandleTest, FailedConstructionGivesTheBlockBack) {
  handle<counted> h;
  h.create(a, 1);
  EXPECT_THROW(h.create(a, 2, true), int);
  EXPECT_FALSE(h);
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST_F(HandleTest, AllocationFailureRaisesBadAllocAndLeavesTheHandleEmpty) {
  handle<counted> h;
  h.create(a, 1);
  a.fail_after(0);
  EXPECT_THROW(h.create(a, 2), bad_alloc);
  a.stop_failing();
  EXPECT_FALSE(h);
}

TEST_F(HandleTest, OversizedRequestIsRefusedBeforeTheSizeWraps) {
  handle<counted> h;
  EXPECT_THROW(impl::handle_allocate(std::numeric_limits<std::size_t>::max() - 8, h, a, nullptr),
               bad_alloc);
  EXPECT_FALSE(h);
}

TEST_F(HandleTest, AllocateThenConstructInPlace) {
  // The caller's own construction on the memory handle_allocate returns.
  handle<derived> h;
  void* memory = impl::handle_allocate(sizeof(derived), h, a, nullptr);
  EXPECT_EQ(memory, static_cast<void*>(h.get()));
  ::new (memory) derived(9);
  handle<derived> copy = h;
  h.reset();
  EXPECT_EQ(copy->value, 9);
  // Memory whose construction failed goes back without a destructor call.
  handle<derived> failed;
  void* other = impl::handle_allocate(sizeof(derived), failed, a, nullptr);
  impl::handle_deallocate(other, failed, a);
  EXPECT_FALSE(failed);
}

TEST_F(HandleTest, ReleasesOnManyThreadsDestroyOnce) {
  handle<counted> h;
  h.create(a, 1);
  std::vector<handle<counted>> copies(8, h);
  h.reset();
  std::vector<std::thread> threads;
  for (auto& copy : copies) {
    threads.emplace_back([&copy] {
      for (int i = 0; i < 1000; ++i) {
        handle<counted> extra = copy;  // count up and down under contention
      }
      copy.reset();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_alive, 0);
}

// ---- Owned pointers built in allocator memory ----

TEST_F(HandleTest, RefCreateOwnsTheFactorysObject) {
  allocated_ptr<counted> p = impl::handle_ref_create<counted>(
      sizeof(derived), [](void* memory) { return ::new (memory) derived(4); }, a);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->value, 4);
  EXPECT_EQ(p.get_allocator(), &a);
  p.reset();
}

TEST_F(HandleTest, RefCreateReportsAFailedFactoryAsAllocationFailure) {
  try {
    impl::handle_ref_create<counted>(
        sizeof(counted), [](void*) -> counted* { return nullptr; }, a);
    ADD_FAILURE() << "nothing raised";
  } catch (const bad_alloc& e) {
    EXPECT_STREQ(e.file_name(), "zqt/base/impl/handle_ref");
    EXPECT_EQ(e.line_number(), 655);
    EXPECT_STREQ(e.parameter_value("size"), "128");
  }
  // A factory that raises: the memory goes back, the exception continues.
  EXPECT_THROW(
      impl::handle_ref_create<counted>(
          sizeof(counted), [](void* memory) { return ::new (memory) counted(1, true); }, a),
      int);
}

TEST_F(HandleTest, RefResetReplacesTheOwnedObject) {
  allocated_ptr<counted> p(new_object<counted>(a, 1), a);
  counted& made = impl::handle_ref_reset(p, a, sizeof(derived),
                                         [](void* memory) { return ::new (memory) derived(2); });
  EXPECT_EQ(&made, p.get());
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(p->value, 2);
  EXPECT_THROW(impl::handle_ref_reset(p, a, sizeof(counted),
                                      [](void* memory) { return ::new (memory) counted(3, true); }),
               int);
  EXPECT_FALSE(p);
}

}  // namespace
}  // namespace zqtc
