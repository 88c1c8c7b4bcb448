#include "zqt/base/vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/string.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

using zqtc::testing::counting_allocator;

template <class T>
std::vector<T> to_std(const zqtc::vector<T>& v) {
  return std::vector<T>(v.begin(), v.end());
}

// Byte-vector resize: shrink, grow within the storage (zeroed), grow beyond
// it to max(2 x size, n).
TEST(Vector, ByteResizeRules) {
  struct resize_case {
    std::size_t size, capacity, n;
    std::size_t capacity_after;
    bool same_storage;
  };
  const resize_case cases[] = {
      {10, 16, 12, 16, true},   // within the storage
      {10, 10, 30, 30, false},  // n beyond twice the size
      {10, 10, 15, 20, false},  // twice the size beyond n
      {10, 16, 4, 16, true},    // shrink: the end moves back
      {10, 10, 10, 10, true},   // same size
      {0, 0, 5, 5, false},      // from no storage
  };
  for (const auto& c : cases) {
    counting_allocator a;
    zqtc::vector<unsigned char> v(a);
    v.reserve(c.capacity);
    for (std::size_t i = 0; i < c.size; ++i) v.push_back(static_cast<unsigned char>(0xA0 + i));
    ASSERT_EQ(v.capacity(), c.capacity);
    const unsigned char* before = v.data();
    v.resize(c.n);
    EXPECT_EQ(v.size(), c.n);
    EXPECT_EQ(v.capacity(), c.capacity_after) << c.size << " -> " << c.n;
    EXPECT_EQ(v.data() == before, c.same_storage) << c.size << " -> " << c.n;
    for (std::size_t i = 0; i < c.n; ++i) {
      EXPECT_EQ(v[i], i < c.size ? 0xA0 + i : 0) << i;
    }
    EXPECT_EQ(a.live_blocks(), c.capacity_after != 0 ? 1 : 0);
  }
}

TEST(Vector, ResizeWithinStorageZeroesReusedBytes) {
  zqtc::vector<char> v;
  v.resize(16);
  for (char& c : v) c = 'x';
  v.resize(10);
  v.resize(12);  // the bytes 10 and 11 held 'x' before
  EXPECT_EQ(v.capacity(), 16u);
  EXPECT_EQ(v[10], 0);
  EXPECT_EQ(v[11], 0);
}

TEST(Vector, AppendDoublesTheStorage) {
  zqtc::vector<std::uint64_t> v;
  std::vector<std::size_t> capacities;
  for (std::uint64_t i = 0; i < 20; ++i) {
    v.push_back(i);
    if (capacities.empty() || capacities.back() != v.capacity()) capacities.push_back(v.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 8, 16, 32}));
  v.reserve(100);
  EXPECT_EQ(v.capacity(), 100u);
  v.reserve(50);  // never shrinks
  EXPECT_EQ(v.capacity(), 100u);
}

TEST(Vector, NoStorageUntilTheFirstElement) {
  counting_allocator a;
  zqtc::vector<int> v(a);
  EXPECT_EQ(v.data(), nullptr);
  v.reserve(0);
  v.resize(0);
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(Vector, AtChecksTheIndex) {
  zqtc::vector<int> v{1, 2, 3};
  EXPECT_EQ(v.at(2), 3);
  try {
    v.at(5);
    ADD_FAILURE() << "no raise";
  } catch (const zqtc::out_of_range& e) {
    EXPECT_EQ(e.error_code(), 1000003);
    char text[128];
    const std::size_t n = e.record()->write_message(text, sizeof text);
    EXPECT_EQ(std::string(text, n), "Index 5 out of range [0, 3)");
  }
  const zqtc::vector<int>& c = v;
  EXPECT_THROW(c.at(3), zqtc::out_of_range);
  EXPECT_THROW(zqtc::vector<int>().at(0), zqtc::logic_error);
}

TEST(Vector, CountGuardOnGrowth) {
  zqtc::testing::recording_hooks hooks;
  zqtc::vector<std::uint64_t> v;
  EXPECT_EQ(v.max_size(), (std::uint64_t{1} << 61) - 2);
  EXPECT_THROW(v.reserve(v.max_size() + 1), zqtc::bad_alloc);
  EXPECT_THROW(v.resize(v.max_size() + 1), zqtc::bad_alloc);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.capacity(), 0u);
}

// Random operations against std::vector.
TEST(Vector, AgainstStdVector) {
  counting_allocator a;
  {
    zqtc::vector<std::string> v(a);
    std::vector<std::string> ref;
    std::mt19937 rng(3);
    for (int step = 0; step < 3000; ++step) {
      const std::string text(rng() % 40, static_cast<char>('a' + rng() % 26));
      const std::size_t pos = ref.empty() ? 0 : rng() % (ref.size() + 1);
      switch (rng() % 10) {
        case 0:
        case 1:
          v.push_back(text);
          ref.push_back(text);
          break;
        case 2:
          v.emplace_back(3, 'z');
          ref.emplace_back(3, 'z');
          break;
        case 3:
          v.insert(v.begin() + pos, text);
          ref.insert(ref.begin() + pos, text);
          break;
        case 4: {
          const std::size_t n = rng() % 5;
          v.insert(v.begin() + pos, n, text);
          ref.insert(ref.begin() + pos, n, text);
          break;
        }
        case 5: {
          const std::vector<std::string> range(rng() % 4, text);
          v.insert(v.begin() + pos, range.begin(), range.end());
          ref.insert(ref.begin() + pos, range.begin(), range.end());
          break;
        }
        case 6:
          if (pos < ref.size()) {
            v.erase(v.begin() + pos);
            ref.erase(ref.begin() + pos);
          }
          break;
        case 7: {
          const std::size_t last = pos + rng() % 3;
          if (last <= ref.size()) {
            v.erase(v.begin() + pos, v.begin() + last);
            ref.erase(ref.begin() + pos, ref.begin() + last);
          }
          break;
        }
        case 8: {
          const std::size_t n = rng() % 30;
          v.resize(n, text);
          ref.resize(n, text);
          break;
        }
        case 9:
          if (!ref.empty() && rng() % 4 == 0) {
            v.pop_back();
            ref.pop_back();
          }
          break;
      }
      ASSERT_EQ(to_std(v), ref) << "step " << step;
    }
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(a.live_blocks(), 1);  // the storage stays
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

// Arguments that refer to the vector's own elements stay valid while the
// elements move.
TEST(Vector, SelfReferencingArguments) {
  zqtc::vector<std::string> v;
  std::vector<std::string> ref;
  v.reserve(3);
  for (const char* t : {"zero", "one", "two"}) {
    v.push_back(t);
    ref.push_back(t);
  }
  v.push_back(v[0]);  // the storage grows while the argument lives in it
  ref.push_back(std::string(ref[0]));
  ASSERT_EQ(v.capacity(), 6u);
  v.insert(v.begin(), v[2]);  // room left: the elements shift under it
  ref.insert(ref.begin(), std::string(ref[2]));
  v.emplace(v.begin() + 2, v.back());
  ref.emplace(ref.begin() + 2, std::string(ref.back()));
  const std::vector<std::string> whole = ref;
  v.insert(v.begin() + 1, v.begin(), v.end());  // a range of its own
  ref.insert(ref.begin() + 1, whole.begin(), whole.end());
  v.insert(v.begin(), 2, v.back());
  ref.insert(ref.begin(), 2, std::string(ref.back()));
  v.resize(v.capacity() + 1, v[1]);
  ref.resize(v.size(), std::string(ref[1]));
  EXPECT_EQ(to_std(v), ref);
}

// An element whose copy raises on request; it has no move, so a growing
// vector must copy it.
struct fragile_element {
  static inline int countdown = -1;
  static inline int live = 0;
  int value;
  explicit fragile_element(int v) : value(v) { ++live; }
  fragile_element(const fragile_element& other) : value(other.value) {
    if (countdown >= 0 && countdown-- == 0) throw std::runtime_error("fragile");
    ++live;
  }
  fragile_element& operator=(const fragile_element&) = default;
  ~fragile_element() { --live; }
  bool operator==(const fragile_element&) const = default;
};

TEST(Vector, RaisingCopyLeavesTheVectorUnchanged) {
  counting_allocator a;
  {
    zqtc::vector<fragile_element> v(a);
    v.reserve(4);
    for (int i = 0; i < 4; ++i) v.emplace_back(i);
    const fragile_element extra(99);
    // The k-th copy raises: the relocation of the old elements (k < 4) or the
    // new element itself.
    for (int k = 0; k <= 4; ++k) {
      const fragile_element* storage = v.data();
      fragile_element::countdown = k == 4 ? 0 : k + 1;
      EXPECT_THROW(v.push_back(extra), std::runtime_error) << k;
      fragile_element::countdown = -1;
      EXPECT_EQ(v.data(), storage);
      EXPECT_EQ(v.size(), 4u);
      EXPECT_EQ(fragile_element::live, 5);
      EXPECT_EQ(a.live_blocks(), 1);
    }
    for (int k = 0; k < 3; ++k) {
      fragile_element::countdown = k;
      const fragile_element range[3] = {fragile_element(7), fragile_element(8), fragile_element(9)};
      EXPECT_THROW(v.insert(v.begin() + 1, range, range + 3), std::runtime_error);
      fragile_element::countdown = -1;
      EXPECT_EQ(v.size(), 4u);
      EXPECT_EQ(a.live_blocks(), 1);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].value, i);
  }
  EXPECT_EQ(fragile_element::live, 0);
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(Vector, FailedAllocationLeavesTheVectorUnchanged) {
  zqtc::testing::recording_hooks hooks;
  counting_allocator a;
  zqtc::vector<std::uint32_t> v(a);
  v.push_back(1);
  a.fail_after(0);
  EXPECT_THROW(v.push_back(2), zqtc::bad_alloc);
  EXPECT_THROW(v.insert(v.begin(), 5, 3u), zqtc::bad_alloc);
  EXPECT_THROW(v.resize(100), zqtc::bad_alloc);
  a.stop_failing();
  EXPECT_EQ(to_std(v), std::vector<std::uint32_t>{1});
  EXPECT_EQ(hooks.out_of_memory.size(), 3u);
}

TEST(Vector, ElementsLiveOnTheVectorAllocator) {
  counting_allocator a, b;
  {
    const zqtc::string long_text("a text long enough to live in a block of its own");
    zqtc::vector<zqtc::string> v(a);
    v.push_back(long_text);
    v.emplace_back("also on the vector's allocator, however it was given");
    v.resize(4);
    v.insert(v.begin(), 2, long_text);
    for (const auto& s : v) EXPECT_EQ(&s.get_allocator(), &a);

    zqtc::vector<zqtc::vector<int>> nested(a);
    nested.emplace_back();
    nested.resize(3);
    for (const auto& inner : nested) EXPECT_EQ(&inner.get_allocator(), &a);

    zqtc::vector<zqtc::string> copy(v, b);
    EXPECT_EQ(copy, v);
    for (const auto& s : copy) EXPECT_EQ(&s.get_allocator(), &b);

    zqtc::vector<zqtc::string> moved(std::move(copy));  // takes the storage
    EXPECT_EQ(&moved.get_allocator(), &b);
    EXPECT_TRUE(copy.empty());

    zqtc::vector<zqtc::string> target(a);
    target = moved;  // assignment keeps the target's allocator
    EXPECT_EQ(&target.get_allocator(), &a);
    target = std::move(moved);  // other allocator: element by element
    EXPECT_EQ(&target.get_allocator(), &a);
    for (const auto& s : target) EXPECT_EQ(&s.get_allocator(), &a);
    EXPECT_EQ(target, v);
  }
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_EQ(b.live_blocks(), 0);
}

// Elements are destroyed from the back.
TEST(Vector, DestroysFromTheBack) {
  static std::vector<int> order;
  struct noisy {
    int id;
    ~noisy() { order.push_back(id); }
  };
  order.clear();
  {
    zqtc::vector<noisy> v;
    v.reserve(3);
    for (int i = 0; i < 3; ++i) v.push_back(noisy{i});
    order.clear();  // the temporaries
  }
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

TEST(Vector, AssignReusesTheStorage) {
  counting_allocator a;
  zqtc::vector<int> v(a);
  v.assign({1, 2, 3, 4, 5});
  const int* storage = v.data();
  v.assign({9, 8});
  EXPECT_EQ(v.data(), storage);
  EXPECT_EQ(to_std(v), (std::vector<int>{9, 8}));
  v.assign(5, 7);
  EXPECT_EQ(v.data(), storage);
  const std::vector<int> longer(12, 1);
  v.assign(longer.begin(), longer.end());
  EXPECT_EQ(v.capacity(), 12u);
  EXPECT_EQ(to_std(v), longer);
  zqtc::vector<int> other(a);
  other.swap(v);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(to_std(other), longer);
  EXPECT_EQ(a.live_blocks(), 1);
}

}  // namespace
