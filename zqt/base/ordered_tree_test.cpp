// zqtc::map and zqtc::set against std::map and std::set, with the tree's
// invariants checked after every change, and the container edge cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

using zqtc::impl::tree_node;
using zqtc::testing::counting_allocator;

// The header of a tree is its end position.
template <class Tree>
const tree_node& header_of(const Tree& t) {
  return *t.end().node();
}

template <class Tree>
const typename Tree::key_type& node_key(const tree_node* n) {
  using node = zqtc::impl::tree_value_node<typename Tree::value_type>;
  const auto& v = static_cast<const node*>(n)->value();
  if constexpr (requires { v.first; }) {
    return v.first;
  } else {
    return v;
  }
}

// Walks the subtree under `n` in order into `keys`, checking parent links and
// colours; returns the black height, or -1 when the subtree breaks a rule.
template <class Tree>
int walk(const tree_node* n, const tree_node* parent, std::vector<typename Tree::key_type>& keys) {
  if (n == nullptr) return 1;
  bool ok = n->parent == parent;
  ok = ok && (n->colour == zqtc::impl::tree_red || n->colour == zqtc::impl::tree_black);
  if (n->colour == zqtc::impl::tree_red) {
    ok = ok && (n->left == nullptr || n->left->colour == zqtc::impl::tree_black);
    ok = ok && (n->right == nullptr || n->right->colour == zqtc::impl::tree_black);
  }
  const int left = walk<Tree>(n->left, n, keys);
  keys.push_back(node_key<Tree>(n));
  const int right = walk<Tree>(n->right, n, keys);
  if (!ok || left < 0 || left != right) return -1;
  return left + (n->colour == zqtc::impl::tree_black ? 1 : 0);
}

// Elements of the two kinds of map compare member by member.
template <class A, class B>
bool same_element(const A& a, const B& b) {
  if constexpr (requires { a.first; }) {
    return a.first == b.first && a.second == b.second;
  } else {
    return a == b;
  }
}

// The contents of a zqtc::map as a std::map.
template <class Map>
auto to_std(const Map& m) {
  std::map<typename Map::key_type, typename Map::mapped_type> out;
  for (const auto& [k, v] : m) out.emplace(k, v);
  return out;
}

// The tree's invariants (colours, black height, ordering, parent links,
// header leftmost and rightmost) and its equality with `expected`, whose
// keys are in order.
template <class Tree, class Expected>
::testing::AssertionResult tree_matches(const Tree& t, const Expected& expected) {
  const tree_node& header = header_of(t);
  if (header.colour != zqtc::impl::tree_header_mark) {
    return ::testing::AssertionFailure() << "header mark";
  }
  if (t.size() != expected.size()) return ::testing::AssertionFailure() << "size";
  if (header.parent == nullptr) {
    if (header.left != &header || header.right != &header || !expected.empty()) {
      return ::testing::AssertionFailure() << "empty header";
    }
    return ::testing::AssertionSuccess();
  }
  if (header.parent->colour != zqtc::impl::tree_black) {
    return ::testing::AssertionFailure() << "red root";
  }
  std::vector<typename Tree::key_type> keys;
  if (walk<Tree>(header.parent, &header, keys) < 0) {
    return ::testing::AssertionFailure() << "colours, black height or parent links";
  }
  if (header.left != zqtc::impl::tree_minimum(header.parent) ||
      header.right != zqtc::impl::tree_maximum(header.parent)) {
    return ::testing::AssertionFailure() << "leftmost or rightmost";
  }
  auto e = expected.begin();
  for (auto i = t.begin(); i != t.end(); ++i, ++e) {
    if (!same_element(*i, *e)) return ::testing::AssertionFailure() << "element";
  }
  std::size_t k = 0;
  for (const auto& element : expected) {
    if constexpr (requires { element.first; }) {
      if (!(keys[k++] == element.first)) return ::testing::AssertionFailure() << "order";
    } else {
      if (!(keys[k++] == element)) return ::testing::AssertionFailure() << "order";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(OrderedTree, MapAgainstStdMap) {
  counting_allocator a;
  {
    zqtc::map<int, int> m(a);
    std::map<int, int> ref;
    std::mt19937 rng(7);
    auto key = [&rng] { return static_cast<int>(rng() % 300); };
    for (int step = 0; step < 6000; ++step) {
      const int k = key();
      const int v = static_cast<int>(rng() % 1000);
      switch (rng() % 9) {
        case 0: {
          auto r = m.insert({k, v});
          auto s = ref.insert({k, v});
          ASSERT_EQ(r.second, s.second);
          ASSERT_EQ(r.first->first, k);
          break;
        }
        case 1: {  // hints at both ends, at the key, near it
          const int which = static_cast<int>(rng() % 3);
          auto hint = which == 0 ? m.end() : which == 1 ? m.begin() : m.lower_bound(k);
          auto ref_hint = which == 0 ? ref.end() : which == 1 ? ref.begin() : ref.lower_bound(k);
          ASSERT_EQ(m.insert(hint, {k, v})->first, ref.insert(ref_hint, {k, v})->first);
          break;
        }
        case 2:
          ASSERT_EQ(m.emplace(k, v).second, ref.emplace(k, v).second);
          break;
        case 3:
          ASSERT_EQ(m.try_emplace(k, v).second, ref.try_emplace(k, v).second);
          break;
        case 4:
          m[k] += v;
          ref[k] += v;
          break;
        case 5:
        case 6:
          ASSERT_EQ(m.erase(k), ref.erase(k));
          break;
        case 7: {
          auto i = m.lower_bound(k);
          auto j = ref.lower_bound(k);
          if (j != ref.end()) {
            auto next = m.erase(i);
            auto ref_next = ref.erase(j);
            ASSERT_EQ(next == m.end(), ref_next == ref.end());
            if (ref_next != ref.end()) {
              ASSERT_EQ(next->first, ref_next->first);
            }
          }
          break;
        }
        case 8: {  // lookups change nothing
          ASSERT_EQ(m.count(k), ref.count(k));
          auto lb = m.lower_bound(k);
          auto ub = m.upper_bound(k);
          ASSERT_EQ(lb == m.end() ? -1 : lb->first,
                    ref.lower_bound(k) == ref.end() ? -1 : ref.lower_bound(k)->first);
          ASSERT_EQ(ub == m.end() ? -1 : ub->first,
                    ref.upper_bound(k) == ref.end() ? -1 : ref.upper_bound(k)->first);
          break;
        }
      }
      ASSERT_TRUE(tree_matches(m, ref)) << "step " << step;
      if (step % 1500 == 1499) {  // empty it now and then to pass through the empty state
        while (!ref.empty()) {
          const int first = ref.begin()->first;
          ASSERT_EQ(m.erase(first), 1u);
          ref.erase(first);
          ASSERT_TRUE(tree_matches(m, ref));
        }
      }
    }
    // Backwards iteration.
    std::vector<int> back;
    for (auto i = m.rbegin(); i != m.rend(); ++i) back.push_back(i->first);
    std::vector<int> ref_back;
    for (auto i = ref.rbegin(); i != ref.rend(); ++i) ref_back.push_back(i->first);
    EXPECT_EQ(back, ref_back);
    EXPECT_EQ(a.live_blocks(), static_cast<std::ptrdiff_t>(m.size()));
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(OrderedTree, SetAgainstStdSet) {
  counting_allocator a;
  {
    zqtc::set<std::uint32_t> s(a);
    std::set<std::uint32_t> ref;
    std::mt19937 rng(11);
    for (int step = 0; step < 6000; ++step) {
      const std::uint32_t k = rng() % 500;
      switch (rng() % 4) {
        case 0:
        case 1:
          ASSERT_EQ(s.insert(k).second, ref.insert(k).second);
          break;
        case 2:
          ASSERT_EQ(s.erase(k), ref.erase(k));
          break;
        case 3: {
          auto i = s.upper_bound(k);
          auto j = ref.upper_bound(k);
          if (j != ref.end()) {
            ASSERT_EQ(*i, *j);
            s.erase(i);
            ref.erase(j);
          }
          break;
        }
      }
      ASSERT_TRUE(tree_matches(s, ref)) << "step " << step;
    }
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(OrderedTree, StringKeysSortByBytes) {
  zqtc::set<zqtc::string> s;
  for (const char* text : {"abd", "abc", "b", "ab", "", "\xE4", "B", "a"}) s.insert(text);
  std::vector<std::string> order;
  for (const auto& k : s) order.emplace_back(k.data(), k.size());
  // Unsigned bytes, a prefix before the longer text, upper case before lower.
  EXPECT_EQ(order, (std::vector<std::string>{"", "B", "a", "ab", "abc", "abd", "b", "\xE4"}));

  zqtc::less<zqtc::string> less;
  EXPECT_TRUE(less("ab", "abc"));
  EXPECT_TRUE(less("abc", "abd"));
  EXPECT_FALSE(less("abc", "ab"));
  EXPECT_FALSE(less("abc", "abc"));
  // Embedded zero bytes count like any other byte.
  EXPECT_TRUE(less(zqtc::string("a\0b", 3), zqtc::string("a\0c", 3)));
  EXPECT_TRUE(less(zqtc::string("a", 1), zqtc::string("a\0", 2)));

  zqtc::less<zqtc::u16string> wide;
  EXPECT_TRUE(wide(u"ab", u"abc"));
  EXPECT_TRUE(wide(u"z", u"\u0100"));
}

TEST(OrderedTree, StringLowerBound) {
  zqtc::map<zqtc::string, int> m;
  m["ab"] = 1;
  m["abc"] = 2;
  m["abd"] = 3;
  EXPECT_EQ(m.lower_bound("abc")->second, 2);
  EXPECT_EQ(m.lower_bound("abca")->second, 3);
  EXPECT_EQ(m.lower_bound("a")->second, 1);
  EXPECT_EQ(m.lower_bound("abe"), m.end());
  EXPECT_EQ(m.upper_bound("abc")->second, 3);
  EXPECT_EQ(m.find("abx"), m.end());
}

TEST(OrderedTree, ElementsLiveOnTheMapAllocator) {
  counting_allocator a;
  {
    zqtc::map<zqtc::string, zqtc::string> m(a);
    const zqtc::string long_key("a key long enough not to fit inline in the string");
    const zqtc::string long_value("a value long enough not to fit inline in the string");
    m.insert({long_key, long_value});
    m.emplace("second", long_value);
    m.try_emplace(zqtc::string("third"), long_value);
    m[long_value] = long_key;
    for (const auto& [k, v] : m) {
      EXPECT_EQ(&k.get_allocator(), &a);
      EXPECT_EQ(&v.get_allocator(), &a);
    }
    zqtc::map<zqtc::string, zqtc::string> copy(m);
    for (const auto& [k, v] : copy) EXPECT_EQ(&k.get_allocator(), &a);
    EXPECT_EQ(&copy.get_allocator(), &a);

    counting_allocator b;
    {
      zqtc::map<zqtc::string, zqtc::string> other(m, b);
      EXPECT_EQ(other, m);
      for (const auto& [k, v] : other) EXPECT_EQ(&v.get_allocator(), &b);
      EXPECT_GT(b.live_blocks(), 0);
    }
    EXPECT_EQ(b.live_blocks(), 0);
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(OrderedTree, PresentKeyKeepsItsValue) {
  zqtc::map<int, int> m;
  EXPECT_TRUE(m.insert({1, 10}).second);
  const auto r = m.insert({1, 20});
  EXPECT_FALSE(r.second);
  EXPECT_EQ(r.first->second, 10);
  EXPECT_FALSE(m.emplace(1, 30).second);
  EXPECT_FALSE(m.try_emplace(1, 40).second);
  EXPECT_EQ(m.insert(m.end(), {1, 50})->second, 10);
  const std::vector<zqtc::pair<const int, int>> range = {{2, 1}, {1, 60}, {2, 2}, {3, 3}};
  m.insert(range.begin(), range.end());
  EXPECT_EQ(m[1], 10);
  EXPECT_EQ(m[2], 1);
  EXPECT_EQ(m.size(), 3u);
}

// Exchange of trees through swap: both filled, one empty either way, both
// empty; the moved roots must point at their new headers.
TEST(OrderedTree, SwapCases) {
  counting_allocator a, b;
  const std::vector<std::vector<int>> contents = {{1, 2, 3}, {}, {5}, {4, 9, 16, 25}};
  for (const auto& ca : contents) {
    for (const auto& cb : contents) {
      zqtc::set<int> x(a), y(b);
      for (int k : ca) x.insert(k);
      for (int k : cb) y.insert(k);
      x.swap(y);
      EXPECT_TRUE(tree_matches(x, std::set<int>(cb.begin(), cb.end())));
      EXPECT_TRUE(tree_matches(y, std::set<int>(ca.begin(), ca.end())));
      // The allocators travel with the nodes.
      EXPECT_EQ(&x.get_allocator(), &b);
      EXPECT_EQ(&y.get_allocator(), &a);
      x.insert(100);
      y.insert(100);
      EXPECT_TRUE(tree_matches(x, [&] {
        std::set<int> e(cb.begin(), cb.end());
        e.insert(100);
        return e;
      }()));
    }
  }
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_EQ(b.live_blocks(), 0);
}

TEST(OrderedTree, CopyMoveAndAssign) {
  counting_allocator a, b;
  zqtc::map<int, std::string> m(a);
  for (int k = 0; k < 50; ++k) m[k * 3] = std::to_string(k);
  zqtc::map<int, std::string> copy(m);
  EXPECT_EQ(copy, m);
  std::map<int, std::string> ref = to_std(m);
  EXPECT_TRUE(tree_matches(copy, ref));

  zqtc::map<int, std::string> target(b);
  target[1000] = "x";
  target = m;  // keeps its allocator
  EXPECT_EQ(&target.get_allocator(), &b);
  EXPECT_TRUE(tree_matches(target, ref));

  zqtc::map<int, std::string> moved(std::move(copy));
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(tree_matches(copy, std::map<int, std::string>()));
  EXPECT_TRUE(tree_matches(moved, ref));
  copy[1] = "reused after the move";
  EXPECT_EQ(copy.size(), 1u);

  target = std::move(moved);  // other allocator: the elements are copied
  EXPECT_EQ(&target.get_allocator(), &b);
  EXPECT_TRUE(tree_matches(target, ref));

  target.erase(target.begin(), target.find(30));
  ref.erase(ref.begin(), ref.find(30));
  EXPECT_TRUE(tree_matches(target, ref));
  target.erase(target.begin(), target.end());
  EXPECT_TRUE(target.empty());
  EXPECT_TRUE(tree_matches(target, std::map<int, std::string>()));
}

TEST(OrderedTree, FailedNodeAllocationLeavesTheMapUnchanged) {
  zqtc::testing::recording_hooks hooks;
  counting_allocator a;
  zqtc::map<int, int> m(a);
  for (int k = 0; k < 20; ++k) m[k] = k;
  const std::map<int, int> ref = to_std(m);
  a.fail_after(0);
  EXPECT_THROW(m.insert({100, 1}), zqtc::bad_alloc);
  EXPECT_THROW(m[101], zqtc::bad_alloc);
  EXPECT_THROW(m.emplace(102, 1), zqtc::bad_alloc);
  EXPECT_THROW(m.insert(m.end(), {103, 1}), zqtc::bad_alloc);
  EXPECT_TRUE(tree_matches(m, ref));
  // A present key needs no node.
  EXPECT_FALSE(m.insert({5, 1}).second);
  a.stop_failing();
  EXPECT_EQ(a.live_blocks(), 20);
}

TEST(OrderedTree, FailedCopyFreesWhatItBuilt) {
  zqtc::testing::recording_hooks hooks;
  counting_allocator a, b;
  zqtc::set<int> s(a);
  for (int k = 0; k < 64; ++k) s.insert(k);
  for (std::size_t n : {0u, 1u, 31u, 63u}) {
    b.fail_after(n);
    EXPECT_THROW({ zqtc::set<int> copy(s, b); }, zqtc::bad_alloc);
    EXPECT_EQ(b.live_blocks(), 0) << n;
  }
  b.stop_failing();
  zqtc::set<int> target(b);
  target.insert(7);
  b.fail_after(10);
  EXPECT_THROW(target = s, zqtc::bad_alloc);
  EXPECT_TRUE(tree_matches(target, std::set<int>{7}));
  b.stop_failing();
}

// An element whose construction raises on request.
struct fragile {
  static inline int countdown = -1;
  static inline int live = 0;
  int value;
  explicit fragile(int v) : value(v) {
    if (countdown >= 0 && countdown-- == 0) throw std::runtime_error("fragile");
    ++live;
  }
  fragile(const fragile& other) : fragile(other.value) {}
  ~fragile() { --live; }
  bool operator==(const fragile& other) const { return value == other.value; }
};

TEST(OrderedTree, RaisingElementConstructionLeavesTheMapUnchanged) {
  counting_allocator a;
  {
    zqtc::map<int, fragile> m(a);
    for (int k = 0; k < 10; ++k) m.try_emplace(k, k);
    fragile::countdown = 0;
    EXPECT_THROW(m.try_emplace(50, 1), std::runtime_error);
    fragile::countdown = 0;
    EXPECT_THROW(m.emplace(51, 1), std::runtime_error);
    fragile::countdown = 5;
    using fragile_map = zqtc::map<int, fragile>;
    EXPECT_THROW({ fragile_map copy(m, a); }, std::runtime_error);
    fragile::countdown = -1;
    EXPECT_EQ(m.size(), 10u);
    EXPECT_EQ(fragile::live, 10);
    EXPECT_EQ(a.live_blocks(), 10);
  }
  EXPECT_EQ(fragile::live, 0);
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(OrderedTree, IteratorsWorkWithStandardAlgorithms) {
  zqtc::set<int> s{5, 1, 4, 2, 3};
  EXPECT_EQ(std::distance(s.begin(), s.end()), 5);
  EXPECT_EQ(*std::prev(s.end()), 5);
  EXPECT_EQ(*std::next(s.begin(), 2), 3);
  zqtc::set<int>::const_iterator c = s.find(4);
  EXPECT_EQ(*--c, 3);
}

}  // namespace
