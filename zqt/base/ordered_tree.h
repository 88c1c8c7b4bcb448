// The ordered tree behind zqtc::map and zqtc::set: a red-black tree of
// unique keys on an allocator, typed over the untyped core of
// zqt/base/tree_core.h.
//
// Rules this file keeps:
// * The tree is its header (root, leftmost, rightmost, header word), a plain
//   pointer to its allocator and its element count, in that order, then the
//   comparator. Nodes come from that allocator one at a time and hold one
//   element each; the allocator must outlive the tree. Elements are built on
//   the tree's allocator when their type builds on one (a copied string key
//   lives on the map's allocator).
// * Keys are unique under the comparator: inserting a key that is present
//   keeps the present element and reports that nothing was inserted.
//   Iteration runs in ascending key order, both ways.
// * A node allocation or element construction that raises leaves the tree
//   unchanged. Iterators stay valid until their element is erased.
// * Only the searches (which call the comparator) and the node construction
//   are templates; linking, rebalancing, stepping, copying and exchanging are
//   the shared out-of-line core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "zqt/base/allocator.h"
#include "zqt/base/element_storage.h"
#include "zqt/base/key_order.h"
#include "zqt/base/pair.h"
#include "zqt/base/tree_core.h"

namespace zqtc::impl {

// A tree node: the links, then the element, which the tree builds and
// destroys in place.
template <class Value>
struct tree_value_node : tree_node {
  alignas(Value) unsigned char storage[sizeof(Value)];

  Value& value() noexcept { return *std::launder(reinterpret_cast<Value*>(storage)); }
  const Value& value() const noexcept {
    return *std::launder(reinterpret_cast<const Value*>(storage));
  }
};

// Bidirectional iterator over the elements of a tree; the end position is
// the header. Const gives read-only elements.
template <class Value, bool Const>
class tree_iterator {
  using value_node = tree_value_node<Value>;
  using link = std::conditional_t<Const, const tree_node*, tree_node*>;

 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = std::conditional_t<Const, const Value*, Value*>;
  using reference = std::conditional_t<Const, const Value&, Value&>;

  tree_iterator() noexcept = default;
  explicit tree_iterator(link n) noexcept : node_(n) {}
  // A mutable iterator converts to a read-only one.
  template <bool OtherConst>
  requires(Const && !OtherConst) tree_iterator(const tree_iterator<Value, OtherConst>& other)
  noexcept : node_(other.node()) {}

  reference operator*() const noexcept { return element(); }
  pointer operator->() const noexcept { return &element(); }
  tree_iterator& operator++() noexcept {
    node_ = tree_increment(node_);
    return *this;
  }
  tree_iterator operator++(int) noexcept {
    tree_iterator before = *this;
    node_ = tree_increment(node_);
    return before;
  }
  tree_iterator& operator--() noexcept {
    node_ = tree_decrement(node_);
    return *this;
  }
  tree_iterator operator--(int) noexcept {
    tree_iterator before = *this;
    node_ = tree_decrement(node_);
    return before;
  }
  template <bool OtherConst>
  bool operator==(const tree_iterator<Value, OtherConst>& other) const noexcept {
    return node_ == other.node();
  }

  // The node (the header for the end position).
  link node() const noexcept { return node_; }

 private:
  reference element() const noexcept {
    if constexpr (Const) {
      return static_cast<const value_node*>(node_)->value();
    } else {
      return static_cast<value_node*>(node_)->value();
    }
  }

  link node_ = nullptr;
};

// The key of an element: the element itself (sets) or its first (maps).
struct key_is_value {
  template <class V>
  const V& operator()(const V& v) const noexcept {
    return v;
  }
};
struct key_is_first {
  template <class V>
  const typename V::first_type& operator()(const V& v) const noexcept {
    return v.first;
  }
};

// The tree of unique keys. `KeyOf` gives the key of an element; `Mutable`
// tells whether iterators may change elements (map) or not (set).
template <class Key, class Value, class KeyOf, class Compare, bool Mutable>
class ordered_tree {
  using node = tree_value_node<Value>;

 public:
  using key_type = Key;
  using value_type = Value;
  using key_compare = Compare;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Value&;
  using const_reference = const Value&;
  using const_iterator = tree_iterator<Value, true>;
  using iterator = std::conditional_t<Mutable, tree_iterator<Value, false>, const_iterator>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using insert_result = zqtc::pair<iterator, bool>;

  // An empty tree on the default allocator (zqtc::allocator::get_default).
  ordered_tree() noexcept : ordered_tree(allocator::get_default()) {}
  // An empty tree on `a`; allocates nothing.
  explicit ordered_tree(allocator& a, const Compare& compare = Compare()) noexcept
      : alloc_(&a), compare_(compare) {
    tree_reset_header(header_);
  }
  // The elements of [first, last), first of equal keys kept.
  template <class It>
  requires requires(It i) { *++i; }
  ordered_tree(It first, It last, allocator& a = allocator::get_default(),
               const Compare& compare = Compare())
      : ordered_tree(a, compare) {
    insert(first, last);
  }
  ordered_tree(std::initializer_list<Value> list, allocator& a = allocator::get_default(),
               const Compare& compare = Compare())
      : ordered_tree(list.begin(), list.end(), a, compare) {}
  // A copy of the same shape on the allocator of `other`.
  ordered_tree(const ordered_tree& other) : ordered_tree(other, *other.alloc_) {}
  // A copy of the same shape on `a`.
  ordered_tree(const ordered_tree& other, allocator& a) : alloc_(&a), compare_(other.compare_) {
    tree_copy(other.header_, header_, copier());
    count_ = other.count_;
  }
  // Takes the nodes and the allocator of `other`, which is left empty.
  ordered_tree(ordered_tree&& other) noexcept : alloc_(other.alloc_), compare_(other.compare_) {
    tree_reset_header(header_);
    take(other);
  }
  ~ordered_tree() { clear(); }

  // A copy of `other` on this tree's allocator replaces the elements; when
  // the copy raises, the tree is unchanged.
  ordered_tree& operator=(const ordered_tree& other) {
    if (this != &other) {
      ordered_tree copy(other, *alloc_);
      exchange_trees(copy);
      compare_ = other.compare_;
    }
    return *this;
  }
  // Takes the nodes of `other` when both are on one allocator, else copies
  // them onto this tree's allocator.
  ordered_tree& operator=(ordered_tree&& other) {
    if (this == &other) return *this;
    if (other.alloc_ != alloc_) return *this = static_cast<const ordered_tree&>(other);
    clear();
    take(other);
    compare_ = other.compare_;
    return *this;
  }

  allocator& get_allocator() const noexcept { return *alloc_; }
  key_compare key_comp() const { return compare_; }

  iterator begin() noexcept { return iterator(header_.left); }
  const_iterator begin() const noexcept { return const_iterator(header_.left); }
  const_iterator cbegin() const noexcept { return begin(); }
  iterator end() noexcept { return iterator(&header_); }
  const_iterator end() const noexcept { return const_iterator(&header_); }
  const_iterator cend() const noexcept { return end(); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  bool empty() const noexcept { return count_ == 0; }
  size_type size() const noexcept { return count_; }

  // Inserts a copy of `value` unless its key is present; the result is the
  // element of that key and whether it was inserted.
  insert_result insert(const Value& value) { return insert_unique(key_of(value), value); }
  insert_result insert(Value&& value) { return insert_unique(key_of(value), std::move(value)); }
  // The same, searching first next to `hint` (fast when the new key belongs
  // just before it, or at the end); returns the element of the key.
  iterator insert(const_iterator hint, const Value& value) {
    return insert_hinted(hint, key_of(value), value);
  }
  iterator insert(const_iterator hint, Value&& value) {
    return insert_hinted(hint, key_of(value), std::move(value));
  }
  // Inserts the elements of [first, last) whose keys are not present yet
  // (of equal keys in the range the first wins).
  template <class It>
  requires requires(It i) { *++i; }
  void insert(It first, It last) {
    for (; first != last; ++first) insert_hinted(end(), key_of(*first), *first);
  }
  void insert(std::initializer_list<Value> list) { insert(list.begin(), list.end()); }
  // Builds an element from `args` and inserts it unless its key is present
  // (then the new element is destroyed again).
  template <class... Args>
  insert_result emplace(Args&&... args) {
    node_holder held(*alloc_, make_node(*alloc_, std::forward<Args>(args)...));
    const Key& key = key_of(held.get()->value());
    const insert_position at = unique_position(key);
    if (at.parent == nullptr) return {iterator(at.existing), false};
    return {iterator(link(at, held.release())), true};
  }
  template <class... Args>
  iterator emplace_hint(const_iterator hint, Args&&... args) {
    node_holder held(*alloc_, make_node(*alloc_, std::forward<Args>(args)...));
    const insert_position at = hinted_position(hint, key_of(held.get()->value()));
    if (at.parent == nullptr) return iterator(at.existing);
    return iterator(link(at, held.release()));
  }

  // Removes the element at `pos` (not the end); returns the position after it.
  iterator erase(const_iterator pos) noexcept {
    tree_node* n = const_cast<tree_node*>(pos.node());
    iterator next(tree_increment(n));
    erase_node(n);
    return next;
  }
  // Mutable iterators of maps need their own overload to stay unambiguous.
  iterator erase(iterator pos) noexcept requires Mutable { return erase(const_iterator(pos)); }
  iterator erase(const_iterator first, const_iterator last) noexcept {
    if (first == begin() && last == end()) {
      clear();
      return end();
    }
    while (first != last) first = erase(first);
    return iterator(const_cast<tree_node*>(last.node()));
  }
  // Removes the element of `key`; returns how many were removed (0 or 1).
  size_type erase(const Key& key) {
    tree_node* n = find_node(key);
    if (n == &header_) return 0;
    erase_node(n);
    return 1;
  }
  // Destroys every element; the tree is empty afterwards.
  void clear() noexcept {
    tree_destroy(header_, &destroy_node, alloc_);
    count_ = 0;
  }

  iterator find(const Key& key) { return iterator(find_node(key)); }
  const_iterator find(const Key& key) const {
    return const_iterator(const_cast<ordered_tree*>(this)->find_node(key));
  }
  size_type count(const Key& key) const { return find(key) == end() ? 0 : 1; }
  bool contains(const Key& key) const { return find(key) != end(); }
  // The first element whose key is not less than `key`; the end when none.
  iterator lower_bound(const Key& key) { return iterator(lower_node(key)); }
  const_iterator lower_bound(const Key& key) const {
    return const_iterator(const_cast<ordered_tree*>(this)->lower_node(key));
  }
  // The first element whose key is greater than `key`; the end when none.
  iterator upper_bound(const Key& key) { return iterator(upper_node(key)); }
  const_iterator upper_bound(const Key& key) const {
    return const_iterator(const_cast<ordered_tree*>(this)->upper_node(key));
  }

  // Exchanges elements, allocators and comparators.
  void swap(ordered_tree& other) noexcept {
    exchange_trees(other);
    std::swap(alloc_, other.alloc_);
    std::swap(compare_, other.compare_);
  }
  friend void swap(ordered_tree& a, ordered_tree& b) noexcept { a.swap(b); }

  friend bool operator==(const ordered_tree& a, const ordered_tree& b) {
    if (a.size() != b.size()) return false;
    for (const_iterator i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
      if (!(*i == *j)) return false;
    }
    return true;
  }

 protected:
  // Inserts an element built from `key` and `args` unless `key` is present;
  // nothing is built when it is (map::try_emplace).
  template <class K, class... Args>
  insert_result emplace_key(K&& key, Args&&... args) {
    const insert_position at = unique_position(key);
    if (at.parent == nullptr) return {iterator(at.existing), false};
    node* n = make_node_with(*alloc_, [&](Value* element) {
      ::new (static_cast<void*>(element))
          Value(second_from_args, *alloc_, std::forward<K>(key), std::forward<Args>(args)...);
    });
    return {iterator(link(at, n)), true};
  }

 private:
  // Owns a node with a built element until the insertion takes it; gives
  // it back to its allocator otherwise.
  class node_holder {
   public:
    node_holder(allocator& a, node* n) noexcept : alloc_(&a), node_(n) {}
    node_holder(const node_holder&) = delete;
    node_holder& operator=(const node_holder&) = delete;
    ~node_holder() {
      if (node_ != nullptr) destroy_node(std::exchange(node_, nullptr), alloc_);
    }
    node* get() const noexcept { return node_; }
    node* release() noexcept { return std::exchange(node_, nullptr); }

   private:
    allocator* alloc_;
    node* node_;
  };

  // Where a key goes: under `parent` (left or right), or, with a null
  // parent, the node `existing` that already holds the key.
  struct insert_position {
    tree_node* parent;
    bool left;
    tree_node* existing;
  };

  static const Key& key_of(const Value& v) noexcept { return KeyOf()(v); }
  static const Key& key_of(const tree_node* n) noexcept {
    return KeyOf()(static_cast<const node*>(n)->value());
  }

  // A new node on `a` holding an element built from `args` on `a`.
  template <class... Args>
  static node* make_node(allocator& a, Args&&... args) {
    return make_node_with(
        a, [&](Value* element) { construct_on(a, element, std::forward<Args>(args)...); });
  }
  // A new node on `a` whose element `build(element)` constructs in place.
  template <class Build>
  static node* make_node_with(allocator& a, Build build) {
    node* n = static_cast<node*>(allocator::allocate(a, sizeof(node)));
    try {
      build(reinterpret_cast<Value*>(n->storage));
    } catch (...) {
      allocator::deallocate(a, n);
      throw;
    }
    return n;
  }
  // Destroys the element of `n` and gives the node back to the allocator
  // `a` (a zqtc::allocator*; void* for the core's callbacks).
  static void destroy_node(tree_node* n, void* a) noexcept {
    node* typed = static_cast<node*>(n);
    typed->value().~Value();
    allocator::deallocate(*static_cast<allocator*>(a), typed);
  }
  static tree_node* clone_node(const tree_node* source, void* a) {
    return make_node(*static_cast<allocator*>(a), static_cast<const node*>(source)->value());
  }
  tree_copier copier() noexcept { return {&clone_node, &destroy_node, alloc_}; }

  void erase_node(tree_node* n) noexcept {
    tree_rebalance_for_erase(n, header_, header_.left, header_.right);
    destroy_node(n, alloc_);
    if (--count_ == 0) tree_reset_header(header_);
  }

  tree_node* link(const insert_position& at, node* n) noexcept {
    tree_link_and_rebalance(at.left, n, at.parent, header_);
    ++count_;
    return n;
  }

  template <class... Args>
  insert_result insert_unique(const Key& key, Args&&... args) {
    const insert_position at = unique_position(key);
    if (at.parent == nullptr) return {iterator(at.existing), false};
    return {iterator(link(at, make_node(*alloc_, std::forward<Args>(args)...))), true};
  }
  template <class... Args>
  iterator insert_hinted(const_iterator hint, const Key& key, Args&&... args) {
    const insert_position at = hinted_position(hint, key);
    if (at.parent == nullptr) return iterator(at.existing);
    return iterator(link(at, make_node(*alloc_, std::forward<Args>(args)...)));
  }

  // The place of `key` in the tree: descend to a leaf, then check the
  // in-order neighbour that could hold an equal key.
  insert_position unique_position(const Key& key) {
    tree_node* parent = &header_;
    tree_node* x = header_.parent;
    bool less = true;
    while (x != nullptr) {
      parent = x;
      less = compare_(key, key_of(x));
      x = less ? x->left : x->right;
    }
    tree_node* before = parent;
    if (less) {
      if (parent == header_.left) return {parent, true, nullptr};
      before = tree_decrement(parent);
    }
    if (compare_(key_of(before), key)) return {parent, less, nullptr};
    return {nullptr, false, before};
  }

  // The place of `key` next to `hint`: just before the hint, just after its
  // predecessor, or at the end; else a full search.
  insert_position hinted_position(const_iterator hint, const Key& key) {
    tree_node* h = const_cast<tree_node*>(hint.node());
    if (h == &header_) {
      if (count_ != 0 && compare_(key_of(header_.right), key)) {
        return {header_.right, false, nullptr};
      }
      return unique_position(key);
    }
    if (compare_(key, key_of(h))) {
      if (h == header_.left) return {h, true, nullptr};
      tree_node* before = tree_decrement(h);
      if (compare_(key_of(before), key)) {
        if (before->right == nullptr) return {before, false, nullptr};
        return {h, true, nullptr};
      }
      return unique_position(key);
    }
    if (compare_(key_of(h), key)) {
      if (h == header_.right) return {h, false, nullptr};
      tree_node* after = tree_increment(h);
      if (compare_(key, key_of(after))) {
        if (h->right == nullptr) return {h, false, nullptr};
        return {after, true, nullptr};
      }
      return unique_position(key);
    }
    return {nullptr, false, h};
  }

  // The first node whose key is not less than `key` (Upper: greater than
  // `key`); the header when none.
  template <bool Upper>
  tree_node* bound_node(const Key& key) {
    tree_node* result = &header_;
    for (tree_node* x = header_.parent; x != nullptr;) {
      if (Upper ? compare_(key, key_of(x)) : !compare_(key_of(x), key)) {
        result = x;
        x = x->left;
      } else {
        x = x->right;
      }
    }
    return result;
  }
  tree_node* lower_node(const Key& key) { return bound_node<false>(key); }
  tree_node* upper_node(const Key& key) { return bound_node<true>(key); }
  tree_node* find_node(const Key& key) {
    tree_node* n = lower_node(key);
    return n == &header_ || compare_(key, key_of(n)) ? &header_ : n;
  }

  void exchange_trees(ordered_tree& other) noexcept {
    tree_exchange(header_, other.header_);
    std::swap(count_, other.count_);
  }
  // Moves the nodes of `other` into this empty tree with its allocator.
  void take(ordered_tree& other) noexcept {
    exchange_trees(other);
    alloc_ = other.alloc_;
  }

  tree_node header_;
  allocator* alloc_;  // not owned; outlives the tree
  size_type count_ = 0;
  [[no_unique_address]] Compare compare_;
};

}  // namespace zqtc::impl
