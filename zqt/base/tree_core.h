// The untyped red-black tree core shared by every ordered container
// (zqtc::map, zqtc::set): node links, the header, iteration steps, rotations,
// linking, removal with rebalancing, copying and the exchange of two trees.
//
// Rules this file keeps:
// * Every tree has one header, laid out like a node: its parent slot holds the
//   root (null for an empty tree), its left slot the leftmost node, its right
//   slot the rightmost node, and its colour the value 100 that marks it. The
//   root's parent is the header. An empty tree has a null root and leftmost
//   and rightmost pointing at the header itself.
// * Invariants: the root is black; no red node has a red child; every path
//   from a node down to a missing child passes the same number of black nodes.
// * The core never allocates, compares or touches elements: the containers
//   allocate nodes (element behind the links), find the position of a new
//   node, and destroy and free removed nodes. Nothing here raises, except
//   tree_copy, which passes on what its callbacks raise.
#pragma once

#include <cstdint>

namespace zqtc::impl {

// Colours of a node, and the mark of the header.
enum tree_colour : std::uint32_t {
  tree_red = 0,
  tree_black = 1,
  tree_header_mark = 100,
};

// The links of a node; the element follows them in the containers' node type.
struct tree_node {
  tree_node* parent;
  tree_node* left;
  tree_node* right;
  std::uint32_t colour;
};

// A tree's header in the empty state.
inline void tree_reset_header(tree_node& header) noexcept {
  header.parent = nullptr;
  header.left = &header;
  header.right = &header;
  header.colour = tree_header_mark;
}

// The leftmost and the rightmost node of the subtree under `node` (not null).
inline tree_node* tree_minimum(tree_node* node) noexcept {
  while (node->left != nullptr) node = node->left;
  return node;
}
inline tree_node* tree_maximum(tree_node* node) noexcept {
  while (node->right != nullptr) node = node->right;
  return node;
}

// The in-order successor of an element node; the header follows the
// rightmost node.
tree_node* tree_increment(tree_node* node) noexcept;
const tree_node* tree_increment(const tree_node* node) noexcept;

// The in-order predecessor of an element node; for the header (the end
// position) the rightmost node. Not defined for the leftmost node.
tree_node* tree_decrement(tree_node* node) noexcept;
const tree_node* tree_decrement(const tree_node* node) noexcept;

// The classic rotations around `node`; the root slot of `header` follows when
// `node` is the root.
void tree_rotate_left(tree_node* node, tree_node& header) noexcept;
void tree_rotate_right(tree_node* node, tree_node& header) noexcept;

// Restores the invariants after `node` was linked as a leaf under the root in
// `root` (the header's parent slot): colours the node red, recolours and
// rotates upwards, and colours the root black.
void tree_rebalance_after_insert(tree_node* node, tree_node*& root) noexcept;

// Links the new node `node` as a leaf under `parent` (the header for an empty
// tree): as its left child when `left` is true or `parent` is the header,
// else as its right child. The header's leftmost and rightmost follow; then
// the tree is rebalanced. `parent` must have the chosen child slot free and
// the position must keep the in-order sequence.
void tree_link_and_rebalance(bool left, tree_node* node, tree_node* parent,
                             tree_node& header) noexcept;

// What tree_unlink leaves for the deletion fix-up: the node that took the
// removed position (may be null), its parent, and whether a black node left
// the tree.
struct tree_unlinked {
  tree_node* child;
  tree_node* child_parent;
  bool black_removed;
};

// Takes `node` out of the links of the tree of `header`: a node with two
// children is replaced by its successor (which takes over its links and
// colour; elements are never moved), a node with at most one child by that
// child. `leftmost` and `rightmost` (the header's slots) follow when `node`
// was the leftmost or the rightmost node. Does not restore the colour
// invariants; tree_rebalance_for_erase does both.
tree_unlinked tree_unlink(tree_node* node, tree_node& header, tree_node*& leftmost,
                          tree_node*& rightmost) noexcept;

// Removes `node` from the tree (tree_unlink) and restores the invariants. The
// caller then destroys and frees the node. When the last node leaves, the
// header is in the empty state again.
void tree_rebalance_for_erase(tree_node* node, tree_node& header, tree_node*& leftmost,
                              tree_node*& rightmost) noexcept;

// Exchanges the trees of two headers: each root's parent link follows its new
// header, an empty tree becomes the empty state of the other header. Element
// counts are the caller's to exchange.
void tree_exchange(tree_node& a, tree_node& b) noexcept;

// Destroys every node of the tree of `header` through `destroy` (children
// before parents) and leaves the header empty.
void tree_destroy(tree_node& header, void (*destroy)(tree_node* node, void* context) noexcept,
                  void* context) noexcept;

// Callbacks of tree_copy: `clone` returns a new node holding a copy of the
// element of `source` (its links are set by tree_copy) or raises; `destroy`
// destroys and frees a node made by `clone`.
struct tree_copier {
  tree_node* (*clone)(const tree_node* source, void* context);
  void (*destroy)(tree_node* node, void* context) noexcept;
  void* context;
};

// Makes the tree of `target` (an empty header) a copy of the tree of `source`
// with the same shape and colours. When a clone raises, the nodes already
// copied are destroyed, `target` is left empty and the exception continues.
void tree_copy(const tree_node& source, tree_node& target, const tree_copier& copier);

}  // namespace zqtc::impl
