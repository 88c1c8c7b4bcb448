#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/heap.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/malloc_allocator.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::counting_allocator;
using zqtc::testing::rendered;

zqtc_extern::ZqtMallocAllocator& malloc_singleton() {
  return static_cast<zqtc_extern::ZqtMallocAllocator&>(allocator::get_malloc_allocator());
}

TEST(Allocator, ZeroBytesIsOneByte) {
  allocator& a = allocator::get_default();
  void* block = allocator::allocate(a, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_GE(platform::aligned_block_size(block), 1u);
  allocator::deallocate(a, block);
}

// A failed allocation raises bad_alloc from the entry point's line and
// describes the request; the size is the one asked for, also 0.
TEST(Allocator, FailureRaisesBadAllocWithDescription) {
  counting_allocator a;
  a.fail_after(0);
  struct case_t {
    std::size_t size;
    void* (*call)(allocator&, std::size_t);
    std::int32_t line;
    std::string message;
  };
  const case_t cases[] = {
      {0, [](allocator& x, std::size_t n) { return allocator::allocate(x, n); }, 86,
       "Allocation failed ; $size$=0; $name$=ZqtMallocAllocator; $type$=ZqtMallocAllocator"},
      {40, [](allocator& x, std::size_t n) { return allocator::allocate(x, n, nullptr); }, 110,
       "Allocation failed ; $size$=40; $name$=ZqtMallocAllocator; $type$=ZqtMallocAllocator"},
  };
  for (const case_t& c : cases) {
    try {
      c.call(a, c.size);
      ADD_FAILURE() << "no exception for line " << c.line;
    } catch (const bad_alloc& e) {
      EXPECT_EQ(e.error_code(), 1000002);
      EXPECT_STREQ(e.file_name(), "zqt/impl/memory");
      EXPECT_EQ(e.line_number(), c.line);
      EXPECT_STREQ(e.parameter_value("size"), std::to_string(c.size).c_str());
      EXPECT_EQ(rendered(e), c.message);
    }
  }
  EXPECT_EQ(allocator::allocate_no_throw(a, 8), nullptr);
  EXPECT_EQ(allocator::allocate_raw(a, 8, nullptr), nullptr);
}

// A count other than 1 adds the size a second time.
TEST(Allocator, DescribeFailureOfSeveralItems) {
  exception e("f.cpp", 1, 7, "x");
  allocator::get_malloc_allocator().describe_failure(e, 24, 3);
  EXPECT_EQ(rendered(e),
            "x; $size$=24; $name$=ZqtMallocAllocator; $type$=ZqtMallocAllocator; $size$=24");
  e.set_handled();
}

TEST(Allocator, ElementCountOverflow) {
  try {
    impl::throw_bad_alloc_count(12345);
    FAIL();
  } catch (const std::bad_alloc& standard) {
    const auto& e = dynamic_cast<const bad_alloc&>(standard);
    EXPECT_STREQ(e.file_name(), "zqt/impl/memory");
    EXPECT_EQ(e.line_number(), 395);
    EXPECT_EQ(rendered(e), "Allocation failed . trying to allocate ; $items: $=12345");
  }
}

// The block keeps its place when the new size n lies in (s/2, s] of its
// usable size s, or when s <= 16; otherwise it moves and keeps its bytes.
TEST(Allocator, ReallocateKeepsOrMovesBlocks) {
  allocator& a = allocator::get_default();
  for (std::size_t first : {std::size_t{10}, std::size_t{16}, std::size_t{100}}) {
    void* probe = allocator::allocate(a, first);
    const std::size_t s = platform::aligned_block_size(probe);
    allocator::deallocate(a, probe);
    for (std::size_t n : {s, s / 2 + 1, s / 2, std::size_t{1}, s + 1, 4 * s}) {
      auto* block = static_cast<unsigned char*>(allocator::allocate(a, first));
      ASSERT_EQ(platform::aligned_block_size(block), s);
      for (std::size_t i = 0; i < first; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
      const bool stays = n <= s && (n > s / 2 || s <= 16);
      auto* result = static_cast<unsigned char*>(allocator::reallocate(a, block, n));
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result == block, stays) << "s=" << s << " n=" << n;
      for (std::size_t i = 0; i < std::min(n, first); ++i) {
        ASSERT_EQ(result[i], static_cast<unsigned char>(i * 7 + 1)) << "s=" << s << " n=" << n;
      }
      allocator::deallocate(a, result);
    }
  }
}

TEST(Allocator, ReallocateEdges) {
  counting_allocator a;
  EXPECT_EQ(allocator::reallocate(a, nullptr, 0), nullptr);  // nothing asked, nothing raised
  void* block = allocator::reallocate(a, nullptr, 10);       // none: allocates
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(a.live_blocks(), 1);
  EXPECT_EQ(allocator::reallocate(a, block, 0), nullptr);  // freed, nothing raised
  EXPECT_EQ(a.live_blocks(), 0);

  block = allocator::allocate(a, 100);
  a.fail_after(0);
  try {
    allocator::reallocate(a, block, 1000);
    FAIL();
  } catch (const bad_alloc& e) {
    EXPECT_EQ(e.line_number(), 263);
    EXPECT_STREQ(e.parameter_value("size"), "1000");
  }
  a.stop_failing();
  allocator::deallocate(a, block);  // the old block stayed valid
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(Allocator, SingletonAndNamedChildren) {
  allocator& m = allocator::get_malloc_allocator();
  EXPECT_STREQ(m.name(), "ZqtMallocAllocator");
  EXPECT_EQ(m.parent(), nullptr);
  EXPECT_EQ(m.alignment(), 0u);
  EXPECT_EQ(&allocator::get_default(), &m);
  EXPECT_EQ(&allocator::get_for(allocator_purpose::exception_records), &m);

  const std::uint64_t before = malloc_singleton().reference_count();
  {
    allocator_ref child = m.get_child("zqt::ios base");
    EXPECT_EQ(child.get(), &m);
    EXPECT_EQ(malloc_singleton().reference_count(), before + 1);
    allocator_ref crypto = m.get_child("Crypto", allocator_options{6});
    EXPECT_EQ(crypto.get(), &m);
  }
  EXPECT_EQ(malloc_singleton().reference_count(), before);

  // Releasing the last reference of a root does not free it.
  zqtc_extern::ZqtMallocAllocator root("root", nullptr, 0);
  root.release();
  root.release();
  EXPECT_EQ(root.reference_count(), 1u);
  EXPECT_EQ(root.add_refs(3), 1u);
  EXPECT_EQ(root.reference_count(), 4u);
}

TEST(Allocator, ChildAlignmentAndRelease) {
  counting_allocator parent;
  struct case_t {
    std::size_t requested, alignment, block_alignment;
  };
  for (const case_t c : {case_t{0, 4096, 4096}, case_t{24, 0, 16}, case_t{64, 64, 64}}) {
    allocator_ref child = parent.create_child("child", c.requested);
    EXPECT_EQ(parent.live_blocks(), 1);
    EXPECT_STREQ(child->name(), "child");
    EXPECT_EQ(child->parent(), &parent);
    EXPECT_EQ(child->alignment(), c.alignment);
    void* block = allocator::allocate(*child, 10);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.block_alignment, 0u);
    allocator::deallocate(*child, block);
    child.reset();  // the last reference frees the child into its parent
    EXPECT_EQ(parent.live_blocks(), 0);
  }
}

class counted_object : public allocated_refcounted {
 public:
  counted_object(allocator& a, int* destroyed) : allocated_refcounted(a), destroyed_(destroyed) {}
  ~counted_object() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(AllocatedRefcounted, LastReleaseDestroysIntoAllocator) {
  counting_allocator a;
  int destroyed = 0;
  auto* object = new_object<counted_object>(a, a, &destroyed);
  EXPECT_EQ(a.reference_count(), 2u);
  EXPECT_EQ(object->add_refs(2), 1u);
  object->add_ref();
  EXPECT_EQ(object->reference_count(), 4u);
  for (int i = 0; i < 3; ++i) object->release();
  EXPECT_EQ(destroyed, 0);
  object->release();  // count 1: destroyed without a decrement
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_EQ(a.reference_count(), 1u);

  // Destroyed directly, it gives back its allocator reference too.
  {
    counted_object direct(a, &destroyed);
    EXPECT_EQ(a.reference_count(), 2u);
  }
  EXPECT_EQ(a.reference_count(), 1u);
}

TEST(AllocatedPtr, ResetDestroysAndFrees) {
  counting_allocator a;
  int destroyed = 0;
  allocated_ptr<refcounted> p(new_object<counted_object>(a, a, &destroyed), a);
  allocated_ptr<refcounted> q(std::move(p));
  EXPECT_FALSE(p);
  EXPECT_EQ(q.get_allocator(), &a);
  q.reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_EQ(a.reference_count(), 1u);
}

}  // namespace
}  // namespace zqtc
