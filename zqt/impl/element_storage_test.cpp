#include "zqt/base/element_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/string.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

using zqtc::testing::counting_allocator;

// The element-count guard: the largest accepted count for an element size
// goes to the allocator, one more is rejected before the allocator is asked.
TEST(ElementStorage, CountGuardLimits) {
  struct limit_case {
    std::size_t size;
    std::uint64_t largest;
  };
  const limit_case cases[] = {
      {1, UINT64_MAX - 8},                // 2^64 - 9
      {2, (std::uint64_t{1} << 63) - 5},  // 2^63 - 5
      {8, (std::uint64_t{1} << 61) - 2},  // 2^61 - 2
  };
  zqtc::testing::recording_hooks hooks;
  counting_allocator a;
  for (const auto& c : cases) {
    EXPECT_EQ(zqtc::impl::max_element_count(c.size), c.largest) << c.size;

    // One more than the largest: the count guard, with the count.
    a.fail_after(0);
    try {
      zqtc::impl::allocate_elements(a, c.largest + 1, c.size);
      ADD_FAILURE() << "no raise for size " << c.size;
    } catch (const zqtc::bad_alloc& e) {
      EXPECT_EQ(e.error_code(), 1000002);
      EXPECT_STREQ(e.file_name(), "zqt/impl/memory");
      EXPECT_EQ(e.line_number(), 395);
      EXPECT_EQ(std::string(e.parameter_value("items: ")), std::to_string(c.largest + 1));
      EXPECT_STREQ(e.parameter_value("size"), "");
    }
    // The largest itself reaches the allocator, which reports its own failure
    // with the byte size.
    try {
      zqtc::impl::allocate_elements(a, c.largest, c.size);
      ADD_FAILURE() << "no raise for size " << c.size;
    } catch (const zqtc::bad_alloc& e) {
      EXPECT_EQ(e.line_number(), 86);
      EXPECT_EQ(std::string(e.parameter_value("size")), std::to_string(c.largest * c.size));
      EXPECT_STREQ(e.parameter_value("items: "), "");
    }
    a.stop_failing();
  }
  EXPECT_EQ(hooks.out_of_memory.size(), 6u);
}

TEST(ElementStorage, ZeroElementsAllocateNothing) {
  counting_allocator a;
  a.fail_after(0);  // the allocator is not asked at all
  EXPECT_EQ(zqtc::impl::allocate_elements(a, 0, 8), nullptr);
  EXPECT_EQ(zqtc::impl::allocate_elements<std::uint64_t>(a, 0), nullptr);
  a.stop_failing();
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(ElementStorage, ReleaseNullsThePointer) {
  counting_allocator a;
  int* p = zqtc::impl::allocate_elements<int>(a, 4);
  EXPECT_EQ(a.live_blocks(), 1);
  zqtc::impl::release_storage(a, p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(a.live_blocks(), 0);
  zqtc::impl::release_storage(a, p);  // null: nothing happens
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(ElementStorage, ConstructionOnTheAllocator) {
  counting_allocator a;
  static_assert(zqtc::impl::builds_on_allocator<zqtc::string, const zqtc::string&>);
  static_assert(!zqtc::impl::builds_on_allocator<int, int>);
  const zqtc::string source("a text long enough to live in a block of its own");
  alignas(zqtc::string) unsigned char raw[sizeof(zqtc::string)];
  auto* copy = zqtc::impl::construct_on(a, reinterpret_cast<zqtc::string*>(raw), source);
  EXPECT_EQ(&copy->get_allocator(), &a);
  EXPECT_EQ(*copy, source);
  copy->~basic_string();
  EXPECT_EQ(a.live_blocks(), 0);
}

// The copy of a range of strings into raw storage, when the k-th copy raises:
// the strings already built are destroyed (last first) and the exception
// continues.
TEST(ElementStorage, RangeCopyRollsBack) {
  zqtc::testing::recording_hooks hooks;
  const char* long_text = "a text long enough to live in a block of its own";
  zqtc::string sources[5] = {long_text, long_text, long_text, long_text, long_text};
  for (std::size_t fail_at = 0; fail_at < 5; ++fail_at) {
    counting_allocator a;
    zqtc::string* storage = zqtc::impl::allocate_elements<zqtc::string>(a, 5);
    a.fail_after(fail_at);
    EXPECT_THROW(zqtc::impl::copy_construct_range(a, sources, sources + 5, storage),
                 zqtc::bad_alloc);
    a.stop_failing();
    EXPECT_EQ(a.live_blocks(), 1) << fail_at;  // only the storage itself
    zqtc::impl::release_storage(a, storage);
  }
}

}  // namespace
