// The untyped red-black tree core (zqt/base/tree_core.h).
#include "zqt/base/tree_core.h"

#include <utility>

namespace zqtc::impl {

namespace {

bool is_red(const tree_node* node) noexcept { return node != nullptr && node->colour == tree_red; }

// A child link. The fix-ups and rotations are written once for a `Near`
// side and its mirror `Far` and used for both orientations: a left rotation
// turns x's right child into its parent and is rotate<left, right>.
using side = tree_node* tree_node::*;
constexpr side kLeft = &tree_node::left;
constexpr side kRight = &tree_node::right;

// Replaces `old_child` under its parent (or in the root slot) by `new_child`.
void replace_child(tree_node* old_child, tree_node* new_child, tree_node*& root) noexcept {
  if (root == old_child) {
    root = new_child;
  } else if (old_child->parent->left == old_child) {
    old_child->parent->left = new_child;
  } else {
    old_child->parent->right = new_child;
  }
}

// The rotation that moves x down to the `Near` side of its `Far` child,
// against a root slot (the insertion fix-up knows only the root slot).
template <side Near, side Far>
void rotate(tree_node* x, tree_node*& root) noexcept {
  tree_node* y = x->*Far;
  x->*Far = y->*Near;
  if (y->*Near != nullptr) (y->*Near)->parent = x;
  y->parent = x->parent;
  replace_child(x, y, root);
  y->*Near = x;
  x->parent = y;
}

// One step of the insertion fix-up for a red `x` whose red parent is the
// `Near` child of the grandparent; returns the node to continue with.
template <side Near, side Far>
tree_node* insert_step(tree_node* x, tree_node*& root) noexcept {
  tree_node* grandparent = x->parent->parent;
  tree_node* uncle = grandparent->*Far;
  if (is_red(uncle)) {
    x->parent->colour = tree_black;
    uncle->colour = tree_black;
    grandparent->colour = tree_red;
    return grandparent;
  }
  if (x == x->parent->*Far) {  // an inner grandchild goes outside first
    x = x->parent;
    rotate<Near, Far>(x, root);
  }
  x->parent->colour = tree_black;
  grandparent->colour = tree_red;
  rotate<Far, Near>(grandparent, root);
  return x;
}

// One step of the deletion fix-up for `x` (possibly null), carrying an extra
// black, on the `Near` side of `x_parent`; false when the fix-up is done.
template <side Near, side Far>
bool erase_step(tree_node*& x, tree_node*& x_parent, tree_node*& root) noexcept {
  tree_node* w = x_parent->*Far;
  if (w->colour == tree_red) {
    w->colour = tree_black;
    x_parent->colour = tree_red;
    rotate<Near, Far>(x_parent, root);
    w = x_parent->*Far;
  }
  if (!is_red(w->*Near) && !is_red(w->*Far)) {
    w->colour = tree_red;
    x = x_parent;
    x_parent = x_parent->parent;
    return true;
  }
  if (!is_red(w->*Far)) {
    (w->*Near)->colour = tree_black;
    w->colour = tree_red;
    rotate<Far, Near>(w, root);
    w = x_parent->*Far;
  }
  w->colour = x_parent->colour;
  x_parent->colour = tree_black;
  if (w->*Far != nullptr) (w->*Far)->colour = tree_black;
  rotate<Near, Far>(x_parent, root);
  return false;
}

// The deletion fix-up: `x` (possibly null) carries an extra black.
void rebalance_after_unlink(tree_node* x, tree_node* x_parent, tree_node*& root) noexcept {
  while (x != root && !is_red(x)) {
    const bool more = x == x_parent->left ? erase_step<kLeft, kRight>(x, x_parent, root)
                                          : erase_step<kRight, kLeft>(x, x_parent, root);
    if (!more) break;
  }
  if (x != nullptr) x->colour = tree_black;
}

// Destroys the subtree under `node` (null allowed), children first.
void destroy_subtree(tree_node* node, void (*destroy)(tree_node*, void*) noexcept,
                     void* context) noexcept {
  while (node != nullptr) {
    destroy_subtree(node->right, destroy, context);
    tree_node* left = node->left;
    destroy(node, context);
    node = left;
  }
}

// Copies the subtree under `source` below `parent`; the copy of each node is
// linked to its parent before its children are copied, so that a raise
// leaves every node made so far reachable from the target's root.
void copy_subtree(const tree_node* source, tree_node* parent, const tree_copier& copier,
                  tree_node*& slot) {
  tree_node** link = &slot;
  while (source != nullptr) {
    tree_node* copy = copier.clone(source, copier.context);
    copy->parent = parent;
    copy->left = nullptr;
    copy->right = nullptr;
    copy->colour = source->colour;
    *link = copy;
    if (source->right != nullptr) copy_subtree(source->right, copy, copier, copy->right);
    parent = copy;
    link = &copy->left;
    source = source->left;
  }
}

}  // namespace

tree_node* tree_increment(tree_node* node) noexcept {
  if (node->right != nullptr) return tree_minimum(node->right);
  tree_node* parent = node->parent;
  while (node == parent->right) {
    node = parent;
    parent = parent->parent;
  }
  // When the root is the rightmost node, the climb from it passes the header
  // and stops at the root, which is the header's right link: the header is
  // then the result.
  return node->right != parent ? parent : node;
}

const tree_node* tree_increment(const tree_node* node) noexcept {
  return tree_increment(const_cast<tree_node*>(node));
}

tree_node* tree_decrement(tree_node* node) noexcept {
  if (node->colour == tree_header_mark) return node->right;
  if (node->left != nullptr) return tree_maximum(node->left);
  tree_node* parent = node->parent;
  while (node == parent->left) {
    node = parent;
    parent = parent->parent;
  }
  return parent;
}

const tree_node* tree_decrement(const tree_node* node) noexcept {
  return tree_decrement(const_cast<tree_node*>(node));
}

void tree_rotate_left(tree_node* node, tree_node& header) noexcept {
  rotate<kLeft, kRight>(node, header.parent);
}

void tree_rotate_right(tree_node* node, tree_node& header) noexcept {
  rotate<kRight, kLeft>(node, header.parent);
}

void tree_rebalance_after_insert(tree_node* x, tree_node*& root) noexcept {
  x->colour = tree_red;
  // The header's colour is not red, so the loop ends below the root.
  while (x != root && x->parent->colour == tree_red) {
    x = x->parent == x->parent->parent->left ? insert_step<kLeft, kRight>(x, root)
                                             : insert_step<kRight, kLeft>(x, root);
  }
  root->colour = tree_black;
}

void tree_link_and_rebalance(bool left, tree_node* node, tree_node* parent,
                             tree_node& header) noexcept {
  node->parent = parent;
  node->left = nullptr;
  node->right = nullptr;
  if (parent == &header) {
    header.parent = node;
    header.left = node;
    header.right = node;
  } else if (left) {
    parent->left = node;
    if (parent == header.left) header.left = node;
  } else {
    parent->right = node;
    if (parent == header.right) header.right = node;
  }
  tree_rebalance_after_insert(node, header.parent);
}

tree_unlinked tree_unlink(tree_node* z, tree_node& header, tree_node*& leftmost,
                          tree_node*& rightmost) noexcept {
  tree_node*& root = header.parent;
  tree_node* y = z;  // the node that leaves its position
  tree_node* x;      // the node that takes y's position
  if (y->left == nullptr) {
    x = y->right;
  } else if (y->right == nullptr) {
    x = y->left;
  } else {
    y = tree_minimum(y->right);
    x = y->right;
  }
  tree_node* x_parent;
  if (y != z) {
    // y is z's successor: it takes z's links and colour.
    z->left->parent = y;
    y->left = z->left;
    if (y != z->right) {
      x_parent = y->parent;
      if (x != nullptr) x->parent = y->parent;
      y->parent->left = x;
      y->right = z->right;
      z->right->parent = y;
    } else {
      x_parent = y;
    }
    replace_child(z, y, root);
    y->parent = z->parent;
    std::swap(y->colour, z->colour);
    // z now carries the colour that left the tree.
  } else {
    x_parent = y->parent;
    if (x != nullptr) x->parent = y->parent;
    replace_child(z, x, root);
    if (leftmost == z) leftmost = z->right == nullptr ? z->parent : tree_minimum(x);
    if (rightmost == z) rightmost = z->left == nullptr ? z->parent : tree_maximum(x);
  }
  return {x, x_parent, z->colour != tree_red};
}

void tree_rebalance_for_erase(tree_node* node, tree_node& header, tree_node*& leftmost,
                              tree_node*& rightmost) noexcept {
  const tree_unlinked u = tree_unlink(node, header, leftmost, rightmost);
  if (u.black_removed) rebalance_after_unlink(u.child, u.child_parent, header.parent);
}

void tree_exchange(tree_node& a, tree_node& b) noexcept {
  if (a.parent != nullptr && b.parent != nullptr) {
    std::swap(a.parent, b.parent);
    std::swap(a.left, b.left);
    std::swap(a.right, b.right);
    std::swap(a.colour, b.colour);
    a.parent->parent = &a;
    b.parent->parent = &b;
    return;
  }
  if (a.parent == nullptr && b.parent == nullptr) return;
  tree_node& full = a.parent != nullptr ? a : b;
  tree_node& empty = a.parent != nullptr ? b : a;
  empty.parent = full.parent;
  empty.left = full.left;
  empty.right = full.right;
  empty.colour = full.colour;
  empty.parent->parent = &empty;
  tree_reset_header(full);
}

void tree_destroy(tree_node& header, void (*destroy)(tree_node*, void*) noexcept,
                  void* context) noexcept {
  destroy_subtree(header.parent, destroy, context);
  tree_reset_header(header);
}

void tree_copy(const tree_node& source, tree_node& target, const tree_copier& copier) {
  tree_reset_header(target);
  if (source.parent == nullptr) return;
  try {
    copy_subtree(source.parent, &target, copier, target.parent);
  } catch (...) {
    tree_destroy(target, copier.destroy, copier.context);
    throw;
  }
  target.left = tree_minimum(target.parent);
  target.right = tree_maximum(target.parent);
}

}  // namespace zqtc::impl
