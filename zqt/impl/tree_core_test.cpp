#include "zqt/base/tree_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

namespace {

using zqtc::impl::tree_node;

struct int_node : tree_node {
  int key;
};

int key_of(const tree_node* n) { return static_cast<const int_node*>(n)->key; }

// A tree of int keys built directly on the core: nodes live in a deque so
// that their addresses stay put.
class int_tree {
 public:
  int_tree() { zqtc::impl::tree_reset_header(header); }

  void insert(int key) {
    tree_node* parent = &header;
    bool left = true;
    for (tree_node* x = header.parent; x != nullptr; x = left ? x->left : x->right) {
      parent = x;
      left = key < key_of(x);
    }
    nodes_.push_back(int_node{{}, key});
    zqtc::impl::tree_link_and_rebalance(left, &nodes_.back(), parent, header);
  }
  tree_node* find(int key) {
    for (tree_node* x = header.parent; x != nullptr;) {
      if (key == key_of(x)) return x;
      x = key < key_of(x) ? x->left : x->right;
    }
    return nullptr;
  }
  void erase(int key) {
    zqtc::impl::tree_rebalance_for_erase(find(key), header, header.left, header.right);
  }
  std::vector<int> keys() const {
    std::vector<int> out;
    for (const tree_node* n = header.left; n != &header; n = zqtc::impl::tree_increment(n)) {
      out.push_back(key_of(n));
    }
    return out;
  }

  tree_node header;

 private:
  std::deque<int_node> nodes_;
};

// Checks colours, black height, order and parent links of the subtree under
// `n`; returns its black height, or -1 after a failure.
int check_subtree(const tree_node* n, const tree_node* parent) {
  if (n == nullptr) return 1;
  EXPECT_EQ(n->parent, parent);
  EXPECT_TRUE(n->colour == zqtc::impl::tree_red || n->colour == zqtc::impl::tree_black);
  if (n->colour == zqtc::impl::tree_red) {
    EXPECT_FALSE(n->left != nullptr && n->left->colour == zqtc::impl::tree_red);
    EXPECT_FALSE(n->right != nullptr && n->right->colour == zqtc::impl::tree_red);
  }
  if (n->left != nullptr) {
    EXPECT_LT(key_of(n->left), key_of(n));
  }
  if (n->right != nullptr) {
    EXPECT_GT(key_of(n->right), key_of(n));
  }
  const int left = check_subtree(n->left, n);
  const int right = check_subtree(n->right, n);
  EXPECT_EQ(left, right);
  if (left < 0 || left != right || ::testing::Test::HasFailure()) return -1;
  return left + (n->colour == zqtc::impl::tree_black ? 1 : 0);
}

void check_tree(const tree_node& header) {
  EXPECT_EQ(header.colour, zqtc::impl::tree_header_mark);
  if (header.parent == nullptr) {
    EXPECT_EQ(header.left, &header);
    EXPECT_EQ(header.right, &header);
    return;
  }
  EXPECT_EQ(header.parent->colour, zqtc::impl::tree_black);
  EXPECT_EQ(header.left, zqtc::impl::tree_minimum(header.parent));
  EXPECT_EQ(header.right, zqtc::impl::tree_maximum(header.parent));
  EXPECT_GT(check_subtree(header.parent, &header), 0);
}

void path_lengths(const tree_node* n, int depth, int& shortest, int& longest) {
  if (n == nullptr) {
    shortest = std::min(shortest, depth);
    longest = std::max(longest, depth);
    return;
  }
  path_lengths(n->left, depth + 1, shortest, longest);
  path_lengths(n->right, depth + 1, shortest, longest);
}

TEST(TreeCore, AscendingInsertionStaysBalancedAndIteratesInOrder) {
  int_tree t;
  for (int k = 1; k <= 1000; ++k) t.insert(k);
  check_tree(t.header);
  int shortest = 1 << 30, longest = 0;
  path_lengths(t.header.parent, 0, shortest, longest);
  EXPECT_LE(longest, 2 * shortest);
  std::vector<int> expected(1000);
  for (int k = 0; k < 1000; ++k) expected[k] = k + 1;
  EXPECT_EQ(t.keys(), expected);
  // The step from the rightmost node ends at the header.
  EXPECT_EQ(zqtc::impl::tree_increment(t.header.right), &t.header);
}

TEST(TreeCore, DecrementIsTheInverseOfIncrement) {
  int_tree t;
  for (int k : {50, 20, 80, 10, 30, 70, 90, 25, 35, 5}) t.insert(k);
  // The predecessor of the end is the rightmost node, of the rightmost the
  // element just before it.
  EXPECT_EQ(zqtc::impl::tree_decrement(&t.header), t.header.right);
  EXPECT_EQ(key_of(zqtc::impl::tree_decrement(t.header.right)), 80);
  std::vector<int> backwards;
  for (const tree_node* n = t.header.right;; n = zqtc::impl::tree_decrement(n)) {
    backwards.push_back(key_of(n));
    if (n == t.header.left) break;
  }
  EXPECT_EQ(backwards, (std::vector<int>{90, 80, 70, 50, 35, 30, 25, 20, 10, 5}));
}

TEST(TreeCore, SingleRootIncrementsToHeader) {
  int_tree t;
  t.insert(7);
  EXPECT_EQ(t.header.left, t.header.parent);
  EXPECT_EQ(t.header.right, t.header.parent);
  EXPECT_EQ(t.header.parent->parent, &t.header);
  EXPECT_EQ(zqtc::impl::tree_increment(t.header.parent), &t.header);
  EXPECT_EQ(zqtc::impl::tree_decrement(&t.header), t.header.parent);
}

TEST(TreeCore, RemovingEndsUpdatesHeaderSlots) {
  int_tree t;
  for (int k = 1; k <= 20; ++k) t.insert(k);
  t.erase(1);
  EXPECT_EQ(key_of(t.header.left), 2);
  t.erase(20);
  EXPECT_EQ(key_of(t.header.right), 19);
  check_tree(t.header);
  // Removing a leftmost node that has a right child moves the slot into it.
  int_tree u;
  for (int k : {2, 1, 3, 4}) u.insert(k);
  u.erase(1);
  u.erase(2);
  EXPECT_EQ(key_of(u.header.left), 3);
  check_tree(u.header);
}

TEST(TreeCore, RemovingTheOnlyElementLeavesTheEmptyHeader) {
  int_tree t;
  t.insert(1);
  t.erase(1);
  check_tree(t.header);
  EXPECT_EQ(t.header.parent, nullptr);
}

TEST(TreeCore, RotationsFollowTheRootSlot) {
  int_tree t;
  for (int k : {2, 1, 3}) t.insert(k);
  tree_node* root = t.header.parent;
  zqtc::impl::tree_rotate_left(root, t.header);
  EXPECT_EQ(key_of(t.header.parent), 3);
  EXPECT_EQ(t.header.parent->parent, &t.header);
  EXPECT_EQ(t.header.parent->left, root);
  zqtc::impl::tree_rotate_right(t.header.parent, t.header);
  EXPECT_EQ(t.header.parent, root);
  EXPECT_EQ(t.keys(), (std::vector<int>{1, 2, 3}));
}

TEST(TreeCore, RandomInsertAndEraseKeepInvariants) {
  int_tree t;
  std::vector<int> present;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 400; };
  for (int step = 0; step < 4000; ++step) {
    const int k = static_cast<int>(next());
    const bool there = std::find(present.begin(), present.end(), k) != present.end();
    if (there) {
      t.erase(k);
      present.erase(std::find(present.begin(), present.end(), k));
    } else {
      t.insert(k);
      present.push_back(k);
    }
    check_tree(t.header);
    ASSERT_FALSE(HasFailure()) << "step " << step;
  }
  std::sort(present.begin(), present.end());
  EXPECT_EQ(t.keys(), present);
}

// The exchange of two trees for each combination of empty and non-empty.
TEST(TreeCore, ExchangeCases) {
  struct exchange_case {
    std::vector<int> a, b;
  };
  const exchange_case cases[] = {
      {{1, 2, 3}, {7, 8}}, {{1, 2, 3}, {}}, {{}, {4, 5}}, {{}, {}}, {{9}, {3}}};
  for (const auto& c : cases) {
    int_tree a, b;
    for (int k : c.a) a.insert(k);
    for (int k : c.b) b.insert(k);
    zqtc::impl::tree_exchange(a.header, b.header);
    check_tree(a.header);
    check_tree(b.header);
    EXPECT_EQ(a.keys(), c.b);
    EXPECT_EQ(b.keys(), c.a);
    if (a.header.parent != nullptr) {
      EXPECT_EQ(a.header.parent->parent, &a.header);
    }
    if (b.header.parent != nullptr) {
      EXPECT_EQ(b.header.parent->parent, &b.header);
    }
  }
}

// tree_copy callbacks over int_node, with a clone that raises on a chosen
// call.
struct copy_context {
  int clones_left;
  int live = 0;
};

tree_node* clone_int(const tree_node* source, void* context) {
  auto* c = static_cast<copy_context*>(context);
  if (c->clones_left-- == 0) throw std::runtime_error("clone");
  ++c->live;
  return new int_node{{}, key_of(source)};
}

void destroy_int(tree_node* n, void* context) noexcept {
  --static_cast<copy_context*>(context)->live;
  delete static_cast<int_node*>(n);
}

TEST(TreeCore, CopyKeepsShapeAndRollsBackOnRaise) {
  int_tree source;
  for (int k = 0; k < 100; ++k) source.insert((k * 37) % 100);
  copy_context ok{1000};
  tree_node copy;
  zqtc::impl::tree_copy(source.header, copy, {&clone_int, &destroy_int, &ok});
  check_tree(copy);
  EXPECT_EQ(ok.live, 100);
  // Same shape and colours, node by node in order.
  const tree_node* s = source.header.left;
  for (const tree_node* n = copy.left; n != &copy; n = zqtc::impl::tree_increment(n)) {
    EXPECT_EQ(key_of(n), key_of(s));
    EXPECT_EQ(n->colour, s->colour);
    EXPECT_EQ(n->parent == &copy, s->parent == &source.header);
    s = zqtc::impl::tree_increment(s);
  }
  zqtc::impl::tree_destroy(copy, &destroy_int, &ok);
  EXPECT_EQ(ok.live, 0);
  check_tree(copy);

  for (int fail_at : {0, 1, 50, 99}) {
    copy_context failing{fail_at};
    tree_node target;
    EXPECT_THROW(zqtc::impl::tree_copy(source.header, target, {&clone_int, &destroy_int, &failing}),
                 std::runtime_error);
    EXPECT_EQ(failing.live, 0) << fail_at;
    check_tree(target);
  }
}

}  // namespace
