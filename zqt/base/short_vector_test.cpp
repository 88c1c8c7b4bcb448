#include "zqt/base/short_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zqt/base/bad_alloc.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

using zqtc::testing::counting_allocator;

template <class T, std::size_t N>
std::vector<T> to_std(const zqtc::short_vector<T, N>& v) {
  return std::vector<T>(v.begin(), v.end());
}

template <class T, std::size_t N>
bool in_place(const zqtc::short_vector<T, N>& v) {
  const auto* at = reinterpret_cast<const unsigned char*>(v.data());
  const auto* object = reinterpret_cast<const unsigned char*>(&v);
  return at >= object && at < object + sizeof v;
}

// Within the room nothing is allocated; beyond it the elements move into
// one block grown as zqtc::vector grows, which stays when the vector
// shrinks and goes with the vector.
TEST(ShortVector, InPlaceUpToItsRoomThenOnTheAllocator) {
  counting_allocator a;
  {
    zqtc::short_vector<std::int32_t, 2> v(a);
    EXPECT_TRUE(v.empty());
    v.assign(1, -2);
    v.push_back(7);
    EXPECT_EQ(to_std(v), (std::vector<std::int32_t>{-2, 7}));
    EXPECT_TRUE(in_place(v));
    EXPECT_EQ(a.live_blocks(), 0);

    v.push_back(v[0]);  // an element of the vector itself, as it grows
    EXPECT_EQ(to_std(v), (std::vector<std::int32_t>{-2, 7, -2}));
    EXPECT_FALSE(in_place(v));
    EXPECT_EQ(v.capacity(), 4u);  // max(2 x 2, 3)
    EXPECT_EQ(a.live_blocks(), 1);

    v.resize(9, 5);
    EXPECT_EQ(to_std(v), (std::vector<std::int32_t>{-2, 7, -2, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(v.capacity(), 9u);
    v.resize(2, 0);
    v.assign(1, 1);
    EXPECT_EQ(to_std(v), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(v.capacity(), 9u);
    EXPECT_EQ(a.live_blocks(), 1);
    v.clear();
    EXPECT_TRUE(v.empty());
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

// Growth that finds no memory raises and leaves the vector as it was.
TEST(ShortVector, FailedGrowthLeavesTheElements) {
  counting_allocator a;
  zqtc::short_vector<const void*, 1> v(a);
  int x = 0;
  v.push_back(&x);
  a.fail_after(0);
  EXPECT_THROW(v.push_back(nullptr), zqtc::bad_alloc);
  EXPECT_THROW(v.resize(3, nullptr), zqtc::bad_alloc);
  EXPECT_THROW(v.assign(2, nullptr), zqtc::bad_alloc);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], &x);
  EXPECT_TRUE(in_place(v));
  a.stop_failing();
  v.push_back(nullptr);
  EXPECT_EQ(v.size(), 2u);
}

}  // namespace
